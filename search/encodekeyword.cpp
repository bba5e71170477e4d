#include "search/encodekeyword.h"

#include <string>

#include "text/codepage.h"
#include "text/textops.h"

namespace qingyou {

Text EncodeKeyword(const Text& keyword) {
  // The keyword box holds GBK text; a keyword with any byte that is not GBK
  // is not searched for at all.
  const std::string utf8 = GbkToUtf8Strict(keyword.view()).value_or(std::string());
  TextBuilder encoded;
  encoded.Reserve(utf8.size() * 3);
  for (const char byte : utf8) {
    encoded.Append('%');
    encoded.Append(IntToHexText(static_cast<unsigned char>(byte)));
  }
  return encoded.Take();
}

}  // namespace qingyou
