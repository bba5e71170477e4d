/*
 * Checks ByteRangeOf, which reads the values of a Range field against a resource of 100 bytes and
 * answers whole, part or unsatisfiable. Only one plain range in one field is served as a part.
 */
#include "site/byterange.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace qingyou::site {
namespace {

TEST(ByteRangeOf, ServesOneRangeOnlyAndNeverMoreThanTheResource) {
  using Kind = RangeAsked::Kind;
  struct Case {
    const char* name;
    std::vector<std::string_view> values;
    Kind kind;
    std::size_t first;
    std::size_t length;
  };
  // A suffix counts from the end, so "bytes=-10" gives first 90 and length 10. A last byte past
  // the end is cut, so "bytes=95-1000" gives 95 and 5. Only a start at or past 100 is
  // unsatisfiable; every other malformed or multiple request falls back to the whole resource.
  const Case cases[] = {
      {"NoField", {}, Kind::kWhole, 0, 0},
      {"FirstAndLast", {"bytes=10-19"}, Kind::kPart, 10, 10},
      {"OpenEnded", {"bytes=90-"}, Kind::kPart, 90, 10},
      {"LastCutToTheEnd", {"bytes=95-1000"}, Kind::kPart, 95, 5},
      {"Suffix", {"bytes=-10"}, Kind::kPart, 90, 10},
      {"SuffixLongerThanTheResource", {"bytes=-1000"}, Kind::kPart, 0, 100},
      {"UnitInCapitalsAndSpaces", {" Bytes= 1 - 2 "}, Kind::kPart, 1, 2},
      {"StartPastTheEnd", {"bytes=100-"}, Kind::kUnsatisfiable, 0, 0},
      {"TwoRanges", {"bytes=0-1,5-6"}, Kind::kWhole, 0, 0},
      {"EncodedComma", {"bytes=0-%2C0-"}, Kind::kWhole, 0, 0},
      {"TwoFields", {"bytes=0-1", "bytes=0-1"}, Kind::kWhole, 0, 0},
      {"Reversed", {"bytes=9-1"}, Kind::kWhole, 0, 0},
      {"ZeroSuffix", {"bytes=-0"}, Kind::kWhole, 0, 0},
      {"OtherUnit", {"items=0-1"}, Kind::kWhole, 0, 0},
      {"Signed", {"bytes=+1-2"}, Kind::kWhole, 0, 0},
      {"NoDash", {"bytes=5"}, Kind::kWhole, 0, 0},
      {"Empty", {""}, Kind::kWhole, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RangeAsked asked = ByteRangeOf(c.values, 100);
    EXPECT_EQ(asked.kind, c.kind);
    // First and length are checked only for a part.
    if (c.kind == Kind::kPart) {
      EXPECT_EQ(asked.first, c.first);
      EXPECT_EQ(asked.length, c.length);
    }
  }
}

}  // namespace
}  // namespace qingyou::site
