#include "tests/reference/characterreferences.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "tests/reference/decodeutf8page.h"

namespace qingyou::reference {

namespace {

bool IsDigit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

std::uint32_t DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  return static_cast<std::uint32_t>(c - 'A' + 10);
}

// The code point `digits` name, or nothing when the number is beyond
// U+10FFFF. Without its leading zeros, a number up to U+10FFFF has at most 6
// hexadecimal or 7 decimal digits, which any integer here holds.
std::optional<std::uint32_t> CodePointOf(std::string_view digits, bool hex) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > (hex ? 6u : 7u)) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) value = value * (hex ? 16 : 10) + DigitValue(c);
  if (value > 0x10FFFF) return std::nullopt;
  return value;
}

// NUL, surrogates and control characters (C0, DEL, C1) are not shown.
bool Showable(std::uint32_t c) {
  return c != 0 && !(c >= 0xD800 && c <= 0xDFFF) && c >= 0x20 && !(c >= 0x7F && c <= 0x9F);
}

std::string Character(std::optional<std::uint32_t> codePoint) {
  if (!codePoint || !Showable(*codePoint)) return "?";
  thread_local const Utf8PageDecoder decoder;
  return decoder.ToGbk(*codePoint);
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view gbk) {
  constexpr std::string_view kNames[] = {"amp", "lt", "gt", "quot", "apos"};
  constexpr char kNamed[] = {'&', '<', '>', '"', '\''};
  std::string out;
  std::size_t p = 0;
  while (p < gbk.size()) {
    if (static_cast<unsigned char>(gbk[p]) >= 0x80) {
      // Lead byte and trail byte go together, whatever the trail byte is.
      const std::size_t length = p + 1 < gbk.size() ? 2 : 1;
      out += gbk.substr(p, length);
      p += length;
      continue;
    }
    if (gbk[p] != '&') {
      out += gbk[p++];
      continue;
    }
    const std::string_view rest = gbk.substr(p + 1);
    bool replaced = false;
    for (std::size_t i = 0; i < std::size(kNames) && !replaced; ++i) {
      if (rest.substr(0, kNames[i].size() + 1) == std::string(kNames[i]) + ";") {
        out += kNamed[i];
        p += 1 + kNames[i].size() + 1;
        replaced = true;
      }
    }
    if (!replaced && rest.substr(0, 1) == "#") {
      const bool hex = rest.substr(1, 1) == "x" || rest.substr(1, 1) == "X";
      const std::size_t first = hex ? 2 : 1;
      std::size_t end = first;
      while (end < rest.size() && IsDigit(rest[end], hex)) ++end;
      if (end > first && end < rest.size() && rest[end] == ';') {
        out += Character(CodePointOf(rest.substr(first, end - first), hex));
        p += 1 + end + 1;
        replaced = true;
      }
    }
    if (!replaced) out += gbk[p++];
  }
  return out;
}

}  // namespace qingyou::reference
