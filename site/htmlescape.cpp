/*
 * Escapes HTML-special characters byte by byte and turns control bytes into spaces; the reserve
 * covers text with nothing to escape, and each entity grows the string as needed.
 */
#include "site/htmlescape.h"

namespace qingyou::site {

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') ? ' ' : c;
    }
  }
  return out;
}

}  // namespace qingyou::site
