#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <utility>

namespace qingyou {

// Owns one eventfd. When the kernel gives none (no descriptor left) the
// handle is invalid (valid() is false) and get() is -1; closing happens once,
// by whichever handle holds the descriptor last.
class EventFdHandle {
 public:
  EventFdHandle() noexcept = default;
  EventFdHandle(unsigned initial, int flags) noexcept : fd_(::eventfd(initial, flags)) {}
  EventFdHandle(const EventFdHandle&) = delete;
  EventFdHandle& operator=(const EventFdHandle&) = delete;
  EventFdHandle(EventFdHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  EventFdHandle& operator=(EventFdHandle&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~EventFdHandle() { Close(); }

  [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
  [[nodiscard]] int get() const noexcept { return fd_; }

 private:
  void Close() noexcept {
    if (valid()) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

}  // namespace qingyou
