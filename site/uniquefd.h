#pragma once

namespace qingyou::site {

// Owns one file descriptor and closes it when destroyed or reset. -1 is "no
// descriptor"; closing errors are ignored (nothing could be done about them).
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  [[nodiscard]] int Get() const noexcept { return fd_; }
  [[nodiscard]] bool Valid() const noexcept { return fd_ >= 0; }
  // Gives up ownership without closing; returns the descriptor (or -1).
  int Release() noexcept;
  // Closes the owned descriptor, if any, and takes `fd` instead.
  void Reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

}  // namespace qingyou::site
