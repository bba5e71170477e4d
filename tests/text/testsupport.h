#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/escaped.h"
#include "text/codepage.h"
#include "text/text.h"

namespace qingyou {

using testing::Escaped;

inline void PrintTo(const Text& text, std::ostream* os) {
  *os << '"' << Escaped(text.view()) << '"';
}

inline void PrintTo(const ByteString& bytes, std::ostream* os) {
  *os << "bytes\"" << Escaped(bytes.view()) << '"';
}

// The GBK form of a UTF-8 literal. A literal without one is a broken test.
inline Text Gbk(std::string_view utf8) {
  Text gbk = Utf8ToGbk(utf8);
  if (gbk.empty() && !utf8.empty()) ADD_FAILURE() << "no GBK form for \"" << utf8 << '"';
  return gbk;
}

inline ByteString Bytes(std::string_view bytes) {
  return ByteString::FromBytes(bytes);
}

// An array's elements in order, for comparing with a list in one check.
inline std::vector<Text> Elements(const TextArray& array) {
  return {array.begin(), array.end()};
}

}  // namespace qingyou
