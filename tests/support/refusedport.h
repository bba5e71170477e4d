#pragma once

namespace qingyou::testing {

// A port on 127.0.0.1 that refuses connections: a socket bound to it that
// never listens. The port stays reserved while this lives, so no other
// program (or test) can start listening there meanwhile.
class RefusedPort {
 public:
  // Throws std::runtime_error when no port can be bound.
  RefusedPort();
  ~RefusedPort();
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;

  [[nodiscard]] int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace qingyou::testing
