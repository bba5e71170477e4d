#pragma once

#include <chrono>
#include <thread>

namespace qingyou::testing {

// Looks at `predicate` every millisecond until it holds or `limit` has
// passed; whether it held. For tests without an event loop; where windows or
// the web engine are involved, WaitUntil (tests/support/waituntil.h) serves
// events meanwhile.
template <typename Predicate>
[[nodiscard]] bool PollUntil(Predicate predicate, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace qingyou::testing
