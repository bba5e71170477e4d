#pragma once

#include <cstddef>
#include <string_view>

namespace qingyou::reference {

// One row of the table of well-formed UTF-8 byte sequences: a sequence of
// `length` bytes, byte k within low[k]..high[k].
struct Utf8Row {
  int length;
  unsigned char low[4];
  unsigned char high[4];
};

inline constexpr Utf8Row kWellFormedUtf8[] = {
    {1, {0x00}, {0x7F}},
    {2, {0xC2, 0x80}, {0xDF, 0xBF}},
    {3, {0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}},
    {3, {0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}},
    {3, {0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}},
    {3, {0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}},
    {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
    {4, {0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
    {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
};

// Whether the `count` bytes of `bytes` from `at` lie within the first `count`
// ranges of `row` (false when fewer bytes are left).
inline bool MatchesUtf8Row(const Utf8Row& row, std::string_view bytes, std::size_t at, int count) {
  if (count > row.length || at + static_cast<std::size_t>(count) > bytes.size()) return false;
  for (int k = 0; k < count; ++k) {
    const auto byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    if (byte < row.low[k] || byte > row.high[k]) return false;
  }
  return true;
}

// Whether `bytes` is a run of whole, well-formed UTF-8 characters.
inline bool IsWellFormedUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Utf8Row* whole = nullptr;
    for (const Utf8Row& row : kWellFormedUtf8) {
      if (MatchesUtf8Row(row, bytes, at, row.length)) whole = &row;
    }
    if (whole == nullptr) return false;
    at += static_cast<std::size_t>(whole->length);
  }
  return true;
}

}  // namespace qingyou::reference
