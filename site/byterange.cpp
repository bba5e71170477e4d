/*
 * Reads a request's Range fields into one byte range of a resource of known size: Trimmed strips
 * spaces and tabs, Digits accepts only a whole unsigned decimal, and ByteRangeOf checks the unit
 * without case, splits at the first dash and clamps the range to the resource.
 */
#include "site/byterange.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace qingyou::site {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only: no sign, no spaces inside.
std::optional<std::size_t> Digits(std::string_view text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A sign, an inner space or a trailing character leaves stop short of end, so "1 2" or "+5" is
  // rejected instead of being read as a prefix.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

RangeAsked ByteRangeOf(const std::vector<std::string_view>& values, std::size_t size) {
  using Kind = RangeAsked::Kind;
  if (values.size() != 1) return {};
  std::string_view value = Trimmed(values.front());
  constexpr std::string_view kUnit = "bytes=";
  if (value.size() < kUnit.size()) return {};
  for (std::size_t i = 0; i < kUnit.size(); ++i) {
    // OR with 0x20 lowers ASCII capitals, so "BYTES=" and "Bytes=" match as well.
    if ((value[i] | 0x20) != kUnit[i]) return {};
  }
  value = Trimmed(value.substr(kUnit.size()));
  const std::size_t dash = value.find('-');
  if (dash == std::string_view::npos) return {};
  const std::string_view firstText = Trimmed(value.substr(0, dash));
  const std::string_view lastText = Trimmed(value.substr(dash + 1));
  if (firstText.empty()) {
    const std::optional<std::size_t> suffix = Digits(lastText);
    if (!suffix || *suffix == 0) return {};
    if (size == 0) return {Kind::kUnsatisfiable, 0, 0};
    // Suffix form: "-500" of a 300-byte resource gives first 0 and length 300; of a 1000-byte
    // resource, first 500 and length 500.
    const std::size_t length = std::min(*suffix, size);
    return {Kind::kPart, size - length, length};
  }
  const std::optional<std::size_t> first = Digits(firstText);
  if (!first) return {};
  // An open "A-" runs to the last byte; for size 0 last stays 0, but the check below then reports
  // kUnsatisfiable.
  std::size_t last = size == 0 ? 0 : size - 1;
  if (!lastText.empty()) {
    const std::optional<std::size_t> asked = Digits(lastText);
    if (!asked || *asked < *first) return {};
    last = std::min(last, *asked);
  }
  // Tested after B was cut to the end: with size 3, "1-9" gives first 1 and length 2, while "5-9"
  // is kUnsatisfiable.
  if (*first >= size) return {Kind::kUnsatisfiable, 0, 0};
  return {Kind::kPart, *first, last - *first + 1};
}

}  // namespace qingyou::site
