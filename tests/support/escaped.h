#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qingyou::testing {

// Bytes outside printable ASCII (and the backslash and double quote) as
// \xNN, so that a failed comparison of GBK or raw bytes shows which byte
// differs and a message never carries a control byte.
inline std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\' && u != '"') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

}  // namespace qingyou::testing
