#pragma once

#include "text/privatemodule.h"

namespace qingyou::testing {

inline constexpr std::uint32_t kSampleVersion = 3;

// The table of the opener tests' sample module, as this build lays it out.
struct SampleTable {
  static constexpr std::uint32_t kVersion = kSampleVersion;
  ModuleTableHead head;
  int answer = 0;
};

}  // namespace qingyou::testing
