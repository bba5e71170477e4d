// The URL checks of the fetch on any string: an accepted URL holds no byte
// outside 0x21-0x7E in any part, its parts keep their limits, and splitting
// the URL put back together gives the same parts again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzzcheck.h"
#include "search/fetchurl.h"

namespace {

bool Sendable(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qingyou;
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const std::optional<FetchUrl> parts = SplitFetchUrl(url);
  if (!parts) return 0;
  const std::string joined = parts->ToString();
  fuzz::Check(Sendable(joined), "an accepted URL holds only bytes 0x21-0x7E");
  for (const std::string* part :
       {&parts->scheme, &parts->userInfo, &parts->host, &parts->port, &parts->target}) {
    fuzz::Check(Sendable(*part), "every part holds only bytes 0x21-0x7E");
  }
  fuzz::Check(parts->scheme == "http" || parts->scheme == "https", "http or https");
  fuzz::Check(!parts->host.empty() && parts->host.size() <= kMaxHostLength, "host length");
  fuzz::Check(!parts->target.empty() && parts->target[0] == '/', "the target starts with /");
  fuzz::Check(parts->target.size() <= kMaxTargetLength, "target length");
  const std::optional<FetchUrl> again = SplitFetchUrl(joined);
  fuzz::Check(again.has_value(), "the joined URL is accepted again");
  fuzz::CheckEqual(again->ToString(), joined, "splitting the joined URL changes nothing");
  return 0;
}
