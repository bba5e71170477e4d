#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qingyou::testing {

// One accepted connection, as a handler sees it.
class ScriptedServer;

class Connection {
 public:
  Connection(int fd, ScriptedServer& server) : fd_(fd), server_(server) {}
  // The bytes received before the handler ran: up to the blank line that ends
  // the request head, or whatever came before the peer closed or went quiet.
  [[nodiscard]] const std::string& request() const { return request_; }
  // False once the peer is gone.
  bool Send(std::string_view bytes);
  // Reads the next request head on this connection and records it with the
  // server; false when the peer closed first or nothing came within `limit`.
  bool ReadRequest(std::chrono::milliseconds limit);
  // True when the peer closed the connection within `limit` (data it sends in
  // the meantime is read and dropped).
  bool WaitForPeerClose(std::chrono::milliseconds limit);

 private:
  int fd_;
  ScriptedServer& server_;
  std::string request_;
};

// A TCP listener on a loopback address (127.0.0.1 unless told) and a free
// port for the fetch tests, whose servers must misbehave below HTTP (answer
// with raw bytes, drip, hang up, never answer). It serves one connection at a
// time on its own thread: reads the request head, records it, then hands the
// connection to `handler`, which writes whatever bytes it likes, and closes
// it when the handler returns. Tests that need a well-behaved site use
// testing::LoopbackServer (tests/support/loopbackserver.h).
class ScriptedServer {
 public:
  using Handler = std::function<void(Connection&)>;

  // Throws when it cannot listen on `address`, an IPv4 or IPv6 literal.
  explicit ScriptedServer(Handler handler, std::string address = "127.0.0.1");
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  ~ScriptedServer();

  [[nodiscard]] int port() const { return port_; }
  // "http://<address>:<port>", an IPv6 address in brackets
  [[nodiscard]] std::string Origin() const;
  // Every request head received, in order, across all connections.
  [[nodiscard]] std::vector<std::string> Requests() const;
  [[nodiscard]] int ConnectionCount() const { return connections_.load(); }

 private:
  friend class Connection;
  void Record(const std::string& request);
  void Run();

  Handler handler_;
  std::string address_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The head of an HTTP/1.0 200 answer with a UTF-8 HTML body of `length`
// bytes, for a handler to send before (some of) the body.
std::string ResponseHead(std::size_t length);

// A listener whose accept queue is full and that never accepts, so that a new
// connection attempt gets no answer at all (its SYN is dropped).
class UnansweredListener {
 public:
  UnansweredListener();
  UnansweredListener(const UnansweredListener&) = delete;
  UnansweredListener& operator=(const UnansweredListener&) = delete;
  ~UnansweredListener();
  [[nodiscard]] int port() const { return port_; }
  // True when the queue was seen to be full while setting up.
  [[nodiscard]] bool full() const { return full_; }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  bool full_ = false;
  std::vector<int> fillers_;
};

}  // namespace qingyou::testing
