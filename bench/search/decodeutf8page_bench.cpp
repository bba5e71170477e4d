// DecodeUtf8Page on a result page and on pure Chinese text, each beside a
// straightforward iconv conversion of the same bytes; prints MB/s and the
// ratio of the two from the same run.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include "bench/resultpage.h"
#include "bench/timingreporter.h"

#include "search/decodeutf8page.h"
#include "text/iconvhandle.h"

namespace qingyou {
namespace {

constexpr std::size_t kPageBytes = 500 * 1024;

// Running Chinese prose: common characters with full-width punctuation.
std::string ChineseText() {
  static const char* const kCharacters[] = {
      "的", "一", "是", "在", "不", "了", "有", "和", "人", "这", "中", "大", "为", "上", "个",
      "国", "我", "以", "要", "他", "时", "来", "用", "们", "生", "到", "作", "地", "于", "出",
      "就", "分", "对", "成", "会", "可", "歌", "曲", "唱", "听", "，", "。", "青", "柚"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kCharacters) - 1);
  std::string text;
  while (text.size() + 3 <= kPageBytes) text += kCharacters[pick(random)];
  return text;
}

// The obvious way: one iconv converter over the page, "?" for each byte it
// cannot take, the text cut at the first NUL.
std::string IconvDecode(std::string_view page) {
  page = page.substr(0, page.find('\0'));
  std::string out(page.size() + 1, '\0');
  IconvHandle converter("GBK", "UTF-8");
  char* in = const_cast<char*>(page.data());
  std::size_t inLeft = page.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno == E2BIG) break;
    *outPtr++ = '?';
    --outLeft;
    ++in;
    --inLeft;
  }
  out.resize(out.size() - outLeft);
  return out;
}

const std::string& Input(const std::string& name) {
  static const std::map<std::string, std::string> inputs = {
      {"page", bench::ResultPageOfSize(kPageBytes)}, {"chinese", ChineseText()}};
  return inputs.at(name);
}

void BM_DecodeUtf8Page(benchmark::State& state, const std::string& name) {
  const ByteString page = ByteString::FromBytes(Input(name));
  benchmark::DoNotOptimize(DecodeUtf8Page(page));  // builds the GBK table outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(DecodeUtf8Page(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
}

void BM_IconvDecode(benchmark::State& state, const std::string& name) {
  const std::string& page = Input(name);
  for (auto _ : state) benchmark::DoNotOptimize(IconvDecode(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
}

BENCHMARK_CAPTURE(BM_DecodeUtf8Page, page, std::string("page"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconvDecode, page, std::string("page"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeUtf8Page, chinese, std::string("chinese"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconvDecode, chinese, std::string("chinese"))->Unit(benchmark::kMicrosecond);

// MB/s of each (CPU time, as in the table) and the ratio per input.
void PrintRatios(const bench::TimingReporter& timing) {
  for (const char* input : {"page", "chinese"}) {
    const bool same =
        DecodeUtf8Page(ByteString::FromBytes(Input(input))).view() == IconvDecode(Input(input));
    std::printf("%-8s outputs %s\n", input, same ? "identical" : "DIFFER");
    const auto fast = timing.Seconds(std::string("BM_DecodeUtf8Page/") + input);
    const auto slow = timing.Seconds(std::string("BM_IconvDecode/") + input);
    if (!fast || !slow) continue;
    const double megabytes = static_cast<double>(Input(input).size()) / 1e6;
    std::printf("%-8s %7.1f KB  DecodeUtf8Page %8.1f MB/s  iconv %8.1f MB/s  ratio %5.1fx\n", input,
                static_cast<double>(Input(input).size()) / 1024.0, megabytes / *fast,
                megabytes / *slow, *slow / *fast);
  }
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  qingyou::bench::TimingReporter reporter(qingyou::bench::TimingReporter::Clock::Cpu);
  return qingyou::bench::RunBenchmarks(argc, argv, reporter, qingyou::PrintRatios);
}
