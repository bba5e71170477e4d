// DecodeUtf8Page on any bytes: the text holds no NUL, every byte of 0x80 and
// above is the first of a whole two-byte GBK character, and the result is
// what the slow step-by-step decoder gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzzcheck.h"
#include "search/decodeutf8page.h"
#include "tests/reference/decodeutf8page.h"

namespace {

bool IsGbkTrail(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qingyou;
  static const reference::Utf8PageDecoder reference;
  const ByteString page =
      ByteString::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const Text text = DecodeUtf8Page(page);
  const std::string_view bytes = text.view();
  fuzz::Check(bytes.find('\0') == std::string_view::npos, "no NUL in the text");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) continue;
    fuzz::Check(byte >= 0x81 && byte <= 0xFE, "a lead byte is 0x81-0xFE");
    fuzz::Check(i + 1 < bytes.size(), "a two-byte character is not cut at the end");
    fuzz::Check(IsGbkTrail(static_cast<unsigned char>(bytes[i + 1])),
                "a lead byte is followed by a GBK trail byte");
    ++i;
  }
  fuzz::CheckEqual(bytes, reference.Decode(page), "agrees with the step-by-step decoder");
  return 0;
}
