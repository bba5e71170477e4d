#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qingyou::reference {

// A title cut to `longest` characters the plain way: the start of every
// character listed first (a byte >= 0x80 starts a two-byte one), then, when
// there are more than `longest`, the bytes before character `longest` kept
// and GBK's "…" (A1 AD) put after them.
inline std::string CutTitle(const std::string& title, int longest) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < title.size();) {
    starts.push_back(at);
    at += static_cast<unsigned char>(title[at]) >= 0x80 ? 2 : 1;
  }
  if (starts.size() <= static_cast<std::size_t>(longest)) return title;
  return title.substr(0, starts[static_cast<std::size_t>(longest) - 1]) + "\xA1\xAD";
}

}  // namespace qingyou::reference
