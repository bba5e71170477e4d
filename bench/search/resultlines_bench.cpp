// What a search costs once the page is in (decode, cut out the ids, find the
// titles, fill a list) per result, for growing pages; and the same work with
// every title looked up by its own TextBetween over the whole page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>
#include "bench/timingreporter.h"

#include "bench/search/resultpage.h"
#include "search/collectbetween.h"
#include "search/decodeutf8page.h"
#include "search/listsearchresults.h"
#include "search/markers.h"
#include "search/resultlines.h"
#include "search/vectorresultlist.h"
#include "tests/reference/resultlines.h"

namespace qingyou::bench {
namespace {

// Runs the whole after-fetch work from the shared header at each size AllPageSizes adds (100 to
// 100,000 results), so its per_result counter can be set beside the single steps below.
BENCHMARK(BM_AfterFetch)->Apply(AllPageSizes);

// The steps one by one, to see which of them grows with the page.
void BM_StepDecode(benchmark::State& state) {
  const int results = static_cast<int>(state.range(0));
  // The page is built once, outside the timed loop, so each iteration times only the decoding.
  const ByteString body = MakeResultPage(results);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeUtf8Page(body));
  SetPerResult(state, results);
}

void BM_StepCollect(benchmark::State& state) {
  const int results = static_cast<int>(state.range(0));
  // Decoding happens once here, so the loop times only the cutting out of the ids between the link
  // markers.
  const Text page = DecodeUtf8Page(MakeResultPage(results));
  const Text linkStart = SongLinkStart(BenchSite());
  TextArray ids;
  for (auto _ : state)
    benchmark::DoNotOptimize(CollectBetween(page, linkStart, SongLinkEnd(), ids));
  SetPerResult(state, results);
}

void BM_StepTitles(benchmark::State& state) {
  const int results = static_cast<int>(state.range(0));
  const Text page = DecodeUtf8Page(MakeResultPage(results));
  const Text linkStart = SongLinkStart(BenchSite());
  TextArray ids;
  // The ids are collected once before the loop, so only ComposeResultLines is timed, against the
  // same page and ids each pass.
  CollectBetween(page, linkStart, SongLinkEnd(), ids);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComposeResultLines(page, ids, linkStart, SongLinkEnd(), TitleEnd()));
  }
  SetPerResult(state, results);
}

void BM_StepFill(benchmark::State& state) {
  const int results = static_cast<int>(state.range(0));
  const Text page = DecodeUtf8Page(MakeResultPage(results));
  const Text linkStart = SongLinkStart(BenchSite());
  TextArray ids;
  CollectBetween(page, linkStart, SongLinkEnd(), ids);
  // The lines are composed once, so the loop measures nothing but filling the list.
  const std::vector<ResultLine> lines =
      ComposeResultLines(page, ids, linkStart, SongLinkEnd(), TitleEnd());
  VectorResultList list;
  for (auto _ : state) {
    // Emptying the list first makes every pass add exactly `results` items; without it the list
    // would keep growing and later passes would cost more than earlier ones.
    list.ClearItems();
    for (const ResultLine& line : lines) list.AddItem(line.display, line.value, line.title);
    benchmark::DoNotOptimize(list.items().data());
  }
  SetPerResult(state, results);
}

// Two sizes a hundredfold apart: a step whose per_result figure stays about the same between them
// grows in step with the page, and one whose figure rises grows faster.
BENCHMARK(BM_StepDecode)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StepCollect)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StepTitles)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StepFill)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same steps with the plain reference: a per-id title lookup over the
// whole page with the slow cut and decoding.
void BM_AfterFetchLiteral(benchmark::State& state) {
  const int results = static_cast<int>(state.range(0));
  const ByteString body = MakeResultPage(results);
  const Text linkStart = SongLinkStart(BenchSite());
  VectorResultList list;
  for (auto _ : state) {
    list.ClearItems();
    // Decoding and cutting stay inside the loop, so this times the same whole work as
    // BM_AfterFetch and the two totals compare directly.
    const Text page = DecodeUtf8Page(body);
    TextArray ids;
    CollectBetween(page, linkStart, SongLinkEnd(), ids);
    for (const ResultLine& line :
         reference::ResultLines(page, ids, linkStart, SongLinkEnd(), TitleEnd())) {
      list.AddItem(line.display, line.value, line.title);
    }
    benchmark::DoNotOptimize(list.items().data());
  }
  // After the last pass the list must hold one line per result; if it doesn't, the run is marked
  // as an error instead of reporting a time for wrong output.
  if (list.items().size() != static_cast<std::size_t>(results)) {
    state.SkipWithError("wrong number of lines");
  }
  SetPerResult(state, results);
}
// Stops at 10,000, because every title lookup here scans the whole page, so the cost climbs faster
// than the page grows.
BENCHMARK(BM_AfterFetchLiteral)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PrintSummary(const TimingReporter& timing) {
  std::printf("\nper result, one walk:\n");
  for (const int n : {100, 1'000, 10'000, 100'000}) {
    const auto it = timing.Seconds("BM_AfterFetch/" + std::to_string(n));
    // Seconds per page over the result count, in microseconds: 0.05 s for 1,000 results prints
    // 50.000 us.
    if (it) std::printf("  %7d results  %8.3f us\n", n, *it / n * 1e6);
  }
  std::printf("\nper-id lookup beside one walk (whole after-fetch work):\n");
  for (const int n : {1'000, 10'000}) {
    const auto fast = timing.Seconds("BM_AfterFetch/" + std::to_string(n));
    const auto literal = timing.Seconds("BM_AfterFetchLiteral/" + std::to_string(n));
    // A size is left out when either bench has no timing, for example when it was filtered out or
    // skipped with an error.
    if (!fast || !literal) continue;
    // The ratio is the per-id time over the one-walk time: 200 ms against 4 ms prints 50.0x.
    std::printf("  %7d results  per-id %10.3f ms  one walk %8.3f ms  ratio %8.1fx\n", n,
                *literal * 1e3, *fast * 1e3, *literal / *fast);
  }
}

}  // namespace
}  // namespace qingyou::bench

int main(int argc, char** argv) {
  qingyou::bench::TimingReporter reporter;
  // The reporter gathers the timings that PrintSummary then reads by benchmark name.
  return qingyou::bench::RunBenchmarks(argc, argv, reporter, qingyou::bench::PrintSummary);
}
