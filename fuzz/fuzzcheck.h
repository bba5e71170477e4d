#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qingyou::fuzz {

// A property that does not hold: print what was compared and abort, so that
// libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what, std::string_view got = {},
                              std::string_view expected = {}) {
  std::fprintf(stderr, "property failed: %s\n", what);
  if (!got.empty() || !expected.empty()) {
    std::fprintf(stderr, "  got      (%zu bytes): %.*s\n  expected (%zu bytes): %.*s\n", got.size(),
                 static_cast<int>(got.size() > 400 ? 400 : got.size()), got.data(), expected.size(),
                 static_cast<int>(expected.size() > 400 ? 400 : expected.size()), expected.data());
  }
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

inline void CheckEqual(std::string_view got, std::string_view expected, const char* what) {
  if (got != expected) Fail(what, got, expected);
}

}  // namespace qingyou::fuzz
