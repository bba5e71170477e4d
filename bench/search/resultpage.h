#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "bench/resultpage.h"
#include "search/listsearchresults.h"
#include "search/songsite.h"
#include "search/vectorresultlist.h"
#include "text/text.h"

namespace qingyou::bench {

// The site the bench pages link to.
inline const SongSite& BenchSite() {
  static const SongSite site{kBenchOrigin};
  return site;
}

// The page sizes every after-fetch bench runs at, timed on the wall clock
// (the list control draws outside the benchmark thread's CPU time).
inline void AllPageSizes(benchmark::internal::Benchmark* bench) {
  for (const int results : {100, 1'000, 10'000, 100'000}) bench->Arg(results);
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Reports the time per result beside the time per page.
inline void SetPerResult(benchmark::State& state, int results) {
  state.counters["per_result"] = benchmark::Counter(
      results, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A search result page of `results` songs (bench/resultpage.h) as bytes.
inline ByteString MakeResultPage(int results, const std::string& origin = kBenchOrigin) {
  return ByteString::FromBytes(ResultPageText(results, origin));
}

// The whole work after the fetch (decode, cut, titles, fill) into a plain
// list: what the search handler does once the page is in.
inline void BM_AfterFetch(benchmark::State& state) {
  const int results = static_cast<int>(state.range(0));
  const ByteString body = MakeResultPage(results);
  VectorResultList list;
  for (auto _ : state) {
    list.ClearItems();
    ListSearchResults(body, BenchSite(), list);
    benchmark::DoNotOptimize(list.items().data());
  }
  if (list.items().size() != static_cast<std::size_t>(results)) {
    state.SkipWithError("wrong number of lines");
  }
  SetPerResult(state, results);
}

}  // namespace qingyou::bench
