#pragma once

#include "search/curlmodule.h"

namespace qingyou {

// libcurl's functions from the client module, loaded by the first call; the
// module then stays loaded for the rest of the process. Safe to call from
// several threads at once. Null when the module cannot be found or loaded, or
// is of another build; the reason goes to standard error once, and later
// calls return null without trying again.
//
// The module is looked for at its place relative to the running program, as
// an installed tree lays the two out (the build tree does the same); programs
// built into the build tree elsewhere also try the path it was built at.
[[nodiscard]] const CurlFunctions* LoadCurl();

}  // namespace qingyou
