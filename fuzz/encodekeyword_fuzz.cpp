// EncodeKeyword on any text: the result is nothing but escapes, "%" and one
// or two upper-case hex digits without a leading zero; and a non-empty result
// names UTF-8 bytes that turn back into the keyword's GBK bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzzcheck.h"
#include "search/encodekeyword.h"
#include "text/iconvhandle.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes the escapes stand for; the digits after each "%" run up to the
// next "%", since every byte is escaped.
std::string Unescape(std::string_view encoded) {
  std::string bytes;
  std::size_t at = 0;
  while (at < encoded.size()) {
    qingyou::fuzz::Check(encoded[at] == '%', "every escape starts with %");
    std::size_t end = at + 1;
    while (end < encoded.size() && encoded[end] != '%') ++end;
    const std::string_view digits = encoded.substr(at + 1, end - at - 1);
    qingyou::fuzz::Check(digits.size() == 1 || digits.size() == 2, "one or two hex digits");
    qingyou::fuzz::Check(digits.size() == 1 || digits[0] != '0', "no leading zero");
    int value = 0;
    for (char c : digits) {
      const int digit = HexValue(c);
      qingyou::fuzz::Check(digit >= 0, "upper-case hex digits only");
      value = value * 16 + digit;
    }
    bytes.push_back(static_cast<char>(value));
    at = end;
  }
  return bytes;
}

std::string Utf8ToGbk(const std::string& utf8) {
  qingyou::IconvHandle converter("GBK", "UTF-8");
  qingyou::fuzz::Check(converter.valid(), "the C library converts UTF-8 to GBK");
  std::string gbk(utf8.size() + 1, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* out = gbk.data();
  std::size_t outLeft = gbk.size();
  if (iconv(converter.get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0) {
    qingyou::fuzz::Fail("the escaped bytes are UTF-8 that GBK holds", utf8);
  }
  gbk.resize(gbk.size() - outLeft);
  return gbk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qingyou;
  const Text keyword = Text::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const Text encoded = EncodeKeyword(keyword);
  const std::string bytes = Unescape(encoded.view());
  if (!bytes.empty()) {
    fuzz::CheckEqual(Utf8ToGbk(bytes), keyword.view(), "the escapes round-trip to the keyword");
  }
  return 0;
}
