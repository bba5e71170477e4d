#pragma once

#include "text/privatemodule.h"

namespace qingyou::testing {

// The table of the opener tests' sample module.
struct SampleTable {
  ModuleTableHead head;
  int answer = 0;
};
inline constexpr std::uint32_t kSampleVersion = 3;

}  // namespace qingyou::testing
