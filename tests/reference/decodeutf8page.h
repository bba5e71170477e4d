#pragma once

#include <cstdint>
#include <string>

#include "text/iconvhandle.h"
#include "text/text.h"

namespace qingyou::reference {

// The page decoding rule written out step by step, slowly: the termination
// byte, UTF-8 to UTF-16 code units by checking each prefix against the
// well-formed byte ranges, then one iconv call per character to GBK. The fast
// decoder is checked against it.
class Utf8PageDecoder {
 public:
  Utf8PageDecoder();
  // The GBK bytes of `page`, cut at its first NUL; characters without a GBK
  // form become "?".
  [[nodiscard]] std::string Decode(const ByteString& page) const;
  // The GBK bytes of one character as Decode gives them: "?" when GBK lacks
  // it or has only a lone byte of 0x80 or above for it.
  [[nodiscard]] std::string ToGbk(std::uint32_t codePoint) const;

 private:
  IconvHandle toGbk_;
};

}  // namespace qingyou::reference
