#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace qingyou {

// Stops a fetch from another thread. One token serves one fetch at a time;
// a cancelled token stays cancelled, so a fetch started with it ends at once.
class FetchCancel {
 public:
  FetchCancel() = default;
  FetchCancel(const FetchCancel&) = delete;
  FetchCancel& operator=(const FetchCancel&) = delete;

  // Any thread, any number of times. The fetch using the token ends with
  // FetchEnd::Cancelled soon after, also while it waits for a connection or
  // for bytes that do not come.
  void Cancel() noexcept;
  [[nodiscard]] bool Cancelled() const noexcept {
    return cancelled_.load(std::memory_order_acquire);
  }

  // For the fetch itself: `wake` interrupts the fetch's wait; Cancel runs it
  // while it is set, and at once when the token is already cancelled. Passing
  // an empty function removes it; after that returns, Cancel no longer runs it.
  void SetWake(std::function<void()> wake);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::function<void()> wake_;
};

}  // namespace qingyou
