#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace qingyou::site {

// What a request's Range fields ask of a resource.
struct RangeAsked {
  enum class Kind {
    kWhole,          // no range, or none the site serves: the whole resource, 200
    kPart,           // bytes [first, first + length), 206
    kUnsatisfiable,  // one well-formed range that starts past the end, 416
  };
  Kind kind = Kind::kWhole;
  std::size_t first = 0;
  std::size_t length = 0;
};

// The range that `values` (every Range field of a request, as sent) asks of
// a resource of `size` bytes. Only one field holding "bytes=" and one range
// ("A-B", "A-" or "-N", decimal digits, optional spaces around) is served;
// anything else (a list however its commas are spelt, two fields, another
// unit, a malformed or reversed range, a zero suffix) is kWhole, so no
// answer is ever longer than the resource. B past the end is cut to the end.
[[nodiscard]] RangeAsked ByteRangeOf(const std::vector<std::string_view>& values, std::size_t size);

}  // namespace qingyou::site
