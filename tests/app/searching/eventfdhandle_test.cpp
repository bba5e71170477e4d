#include "app/searching/eventfdhandle.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace qingyou {
namespace {

// This process has no other thread: a number closed here is still free when
// the test looks at it.
bool IsOpen(int fd) {
  errno = 0;
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

TEST(EventFdHandle, CountsWhatIsWrittenAndIsClosedOnceByItsLastHolder) {
  int first = -1;
  int second = -1;
  {
    EventFdHandle handle(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_TRUE(handle.valid());
    first = handle.get();
    const std::uint64_t one = 1;
    ASSERT_EQ(::write(handle.get(), &one, sizeof one), static_cast<ssize_t>(sizeof one));
    ASSERT_EQ(::write(handle.get(), &one, sizeof one), static_cast<ssize_t>(sizeof one));
    std::uint64_t count = 0;
    ASSERT_EQ(::read(handle.get(), &count, sizeof count), static_cast<ssize_t>(sizeof count));
    EXPECT_EQ(count, 2U);

    EventFdHandle moved(std::move(handle));
    EXPECT_FALSE(handle.valid());
    EXPECT_EQ(handle.get(), -1);
    EXPECT_EQ(moved.get(), first);
    EXPECT_TRUE(IsOpen(first));

    EventFdHandle other(0, EFD_CLOEXEC);
    ASSERT_TRUE(other.valid());
    second = other.get();
    // Taking `moved`'s descriptor closes the one `other` held.
    other = std::move(moved);
    EXPECT_FALSE(moved.valid());
    EXPECT_EQ(other.get(), first);
    EXPECT_FALSE(IsOpen(second));
    EXPECT_TRUE(IsOpen(first));
  }
  EXPECT_FALSE(IsOpen(first));
}

TEST(EventFdHandle, IsInvalidWhenTheKernelGivesNone) {
  EventFdHandle none;
  EXPECT_FALSE(none.valid());
  EXPECT_EQ(none.get(), -1);
  // Flags eventfd refuses stand for any failure to make one.
  const EventFdHandle refused(0, -1);
  EXPECT_FALSE(refused.valid());
  EXPECT_EQ(refused.get(), -1);
}

}  // namespace
}  // namespace qingyou
