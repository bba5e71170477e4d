/*
 * Moves, releases and replaces the one descriptor a UniqueFd owns, closing the old descriptor only
 * when a different one replaces it.
 */
#include "site/uniquefd.h"

#include <unistd.h>

namespace qingyou::site {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int UniqueFd::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) noexcept {
  // Resetting to the number already owned leaves it open, since closing it would leave fd_ naming
  // a closed descriptor.
  if (fd_ >= 0 && fd_ != fd) close(fd_);
  fd_ = fd;
}

}  // namespace qingyou::site
