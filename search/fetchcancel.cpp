/*
 * Cancelling sets a flag, then runs the fetch's wake function under the mutex, so a wake is never
 * missed whichever call comes first.
 */
#include "search/fetchcancel.h"

#include <utility>

namespace qingyou {

void FetchCancel::Cancel() noexcept {
  cancelled_.store(true, std::memory_order_release);
  const std::lock_guard lock(mutex_);
  if (wake_) wake_();
}

void FetchCancel::SetWake(std::function<void()> wake) {
  const std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
  // A Cancel that came before this wake was set found none to run.
  if (wake_ && Cancelled()) wake_();
}

}  // namespace qingyou
