#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qingyou::testing {

// A cpp-httplib server on 127.0.0.1 and a free port, run on its own thread,
// that remembers every request it received (path, query and target, unknown
// paths included) before answering it. Routes are added before Start().
// Stop(), and so the destructor, always ends the listener and the
// connections still open, also when a test fails before or right after
// Start(): a test never hangs on its server.
class LoopbackServer {
 public:
  LoopbackServer() = default;
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() { Stop(); }

  // Answers GET `path` with `body` of `contentType`.
  void Serve(const std::string& path, std::string body, std::string contentType);
  // Answers GET and POST requests whose path matches the regular expression
  // `pattern` through `handler` (called on the server's thread).
  void Handle(const std::string& pattern, const httplib::Server::Handler& handler);

  // Binds and starts answering, and returns once the listener accepts
  // connections; false when no port could be bound or the listener ended.
  [[nodiscard]] bool Start();
  void Stop();

  [[nodiscard]] int Port() const { return port_; }
  // "http://127.0.0.1:<port>"
  [[nodiscard]] std::string Origin() const;
  // Origin() followed by `path`.
  [[nodiscard]] std::string Url(const std::string& path) const;

  // How many requests for `path` came so far.
  [[nodiscard]] int Count(const std::string& path) const;
  // How many requests of any path came so far.
  [[nodiscard]] int Total() const;
  // The queries ("k=v&k2=v2", keys in order) of the requests for `path`, in
  // the order they came.
  [[nodiscard]] std::vector<std::string> Queries(const std::string& path) const;
  // The request targets (path and query as sent) of the requests for `path`,
  // in the order they came.
  [[nodiscard]] std::vector<std::string> Targets(const std::string& path) const;

 private:
  struct Request {
    std::string path;
    std::string query;
    std::string target;
  };

  void WaitForListener() const;
  // Shuts down every connection this server accepted that is still open
  // (idle ones wait for another request until the keep-alive ends), so that
  // stopping need not wait for them; the server's own threads close them.
  void EndConnections() const;

  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> listenerEnded_{false};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace qingyou::testing
