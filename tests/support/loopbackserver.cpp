#include "tests/support/loopbackserver.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace qingyou::testing {

void LoopbackServer::Serve(const std::string& path, std::string body, std::string contentType) {
  server_.Get(path, [body = std::move(body), contentType = std::move(contentType)](
                        const httplib::Request&, httplib::Response& response) {
    response.set_content(body, contentType);
  });
}

void LoopbackServer::Handle(const std::string& pattern, const httplib::Server::Handler& handler) {
  server_.Get(pattern, handler);
  server_.Post(pattern, handler);
}

bool LoopbackServer::Start() {
  // Recorded before the handler runs, so a client that has its answer finds
  // its request in the list.
  server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    std::string query;
    for (const auto& [key, value] : request.params) {
      query += (query.empty() ? "" : "&") + key + "=" + value;
    }
    const std::lock_guard lock(mutex_);
    requests_.push_back({request.path, query, request.target});
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The engine leaves idle connections open, and stopping would wait out
  // their keep-alive (cpp-httplib's 5 s default); Stop() closes them at once,
  // and this bounds the wait for one it could not reach.
  server_.set_keep_alive_timeout(1);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  listenerEnded_ = false;
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    listenerEnded_ = true;
  });
  // The bound socket already queues connections; waiting for the listener
  // makes a later stop() reach it (one sent before it runs would be lost).
  WaitForListener();
  return server_.is_running();
}

void LoopbackServer::WaitForListener() const {
  while (!server_.is_running() && !listenerEnded_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void LoopbackServer::Stop() {
  if (!thread_.joinable()) return;
  WaitForListener();
  server_.stop();
  EndConnections();
  thread_.join();
}

void LoopbackServer::EndConnections() const {
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return;
  while (const dirent* entry = readdir(fds)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    // A copy of the descriptor holds the very socket it names now: the checks
    // and the shutdown reach that one, even if the number is closed and
    // reused meanwhile. Made and closed by plain system calls: the thread
    // sanitizer takes a dup() here and the server thread's close() of the
    // original for a race on the descriptor, which a copy cannot have.
    const int copy = static_cast<int>(syscall(SYS_dup, std::atoi(entry->d_name)));
    if (copy < 0) continue;
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    // Accepted by this server: its address and port on this end, a peer on
    // the other (the listener has none; a client of this server has the
    // port on the other end).
    if (getsockname(copy, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
        local.sin_family == AF_INET && ntohs(local.sin_port) == port_ &&
        local.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
        getpeername(copy, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0) {
      shutdown(copy, SHUT_RDWR);
    }
    syscall(SYS_close, copy);
  }
  closedir(fds);
}

std::string LoopbackServer::Origin() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackServer::Url(const std::string& path) const {
  return Origin() + path;
}

int LoopbackServer::Count(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  int count = 0;
  for (const Request& request : requests_) count += request.path == path ? 1 : 0;
  return count;
}

int LoopbackServer::Total() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(requests_.size());
}

std::vector<std::string> LoopbackServer::Queries(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> queries;
  for (const Request& request : requests_) {
    if (request.path == path) queries.push_back(request.query);
  }
  return queries;
}

std::vector<std::string> LoopbackServer::Targets(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> targets;
  for (const Request& request : requests_) {
    if (request.path == path) targets.push_back(request.target);
  }
  return targets;
}

}  // namespace qingyou::testing
