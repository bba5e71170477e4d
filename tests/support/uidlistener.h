#pragma once

#include <sys/types.h>

#include <optional>

namespace qingyou::testing {

// A listening socket on 127.0.0.1 in a child process, owned by whoever runs
// the test, or by `uid` when one is given (the test must run as root then):
// it accepts one connection and reports how many bytes it brought before the
// client closed it. Every wait ends within 30 s.
class UidListener {
 public:
  explicit UidListener(std::optional<unsigned> uid = {});
  ~UidListener();
  UidListener(const UidListener&) = delete;
  UidListener& operator=(const UidListener&) = delete;

  // The port; -1 when the listener did not start.
  [[nodiscard]] int Port() const { return port_; }

  // The bytes the connection brought; -1 when the report did not come.
  long Received();

 private:
  pid_t child_ = -1;
  int report_ = -1;
  int port_ = -1;
};

}  // namespace qingyou::testing
