/*
 * Provides raw TCP endpoints for tests whose servers must misbehave below HTTP. ScriptedServer's
 * thread polls its listener and an eventfd, and serves one accepted connection at a time:
 * Connection reads the head and records it under the server's mutex, then the handler runs and the
 * socket is closed. UnansweredListener instead fills an accept queue that it never drains.
 */
#include "tests/support/scriptedserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace qingyou::testing {

namespace {

using Clock = std::chrono::steady_clock;

// A listening socket on `address` (an IPv4 or IPv6 literal) and a free port.
int ListenOn(const std::string& address, int backlog, int& port) {
  sockaddr_storage storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  socklen_t length = 0;
  // The IPv4 parse is tried first; length tells bind which address structure the storage holds.
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    length = sizeof *v6;
  } else {
    throw std::runtime_error("not an IP address: " + address);
  }
  const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    throw std::runtime_error("bind/listen on " + address + " failed");
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
  port = ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
  return fd;
}

// Waits for `fd` to become readable; false on time-out.
bool WaitReadable(int fd, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Less than a whole millisecond left counts as a time-out, so poll never gets a negative
  // timeout, which would wait forever.
  if (left.count() <= 0) return false;
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, static_cast<int>(left.count())) > 0;
}

}  // namespace

bool Connection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE, which would end
    // the test process; a partial send loops on the rest.
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool Connection::ReadRequest(std::chrono::milliseconds limit) {
  request_.clear();
  const auto deadline = Clock::now() + limit;
  char buffer[4096];
  // Stops at the first blank line seen; anything read past it in the same chunk stays in request_.
  while (request_.find("\r\n\r\n") == std::string::npos) {
    if (!WaitReadable(fd_, deadline)) break;
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    request_.append(buffer, static_cast<std::size_t>(got));
  }
  // A head cut short by a quiet or closed peer is still recorded; only an empty read fails.
  if (request_.empty()) return false;
  server_.Record(request_);
  return true;
}

bool Connection::WaitForPeerClose(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  char buffer[4096];
  while (WaitReadable(fd_, deadline)) {
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
  }
  return false;
}

ScriptedServer::ScriptedServer(Handler handler, std::string address)
    : handler_(std::move(handler)), address_(std::move(address)) {
  listenFd_ = ListenOn(address_, 16, port_);
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer() {
  const std::uint64_t one = 1;
  // Run must have returned before the listener is closed, so the thread never polls or accepts on
  // a closed descriptor.
  [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
  thread_.join();
  close(listenFd_);
  close(wakeFd_);
}

std::string ScriptedServer::Origin() const {
  const bool v6 = address_.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
}

std::vector<std::string> ScriptedServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void ScriptedServer::Record(const std::string& request) {
  const std::lock_guard lock(mutex_);
  requests_.push_back(request);
}

void ScriptedServer::Run() {
  for (;;) {
    pollfd entries[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A wake wins over a waiting connection, so shutdown does not serve it.
    if ((entries[1].revents & POLLIN) != 0) return;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    Connection connection(fd, *this);
    // A client that connects and sends nothing still reaches the handler.
    connection.ReadRequest(std::chrono::seconds(5));
    // The handler runs on this thread, so later connections wait in the backlog of 16 until it
    // returns.
    handler_(connection);
    close(fd);
  }
}

UnansweredListener::UnansweredListener() {
  // A backlog of 0 keeps the accept queue as short as the kernel allows, so few connections fill
  // it.
  listenFd_ = ListenOn("127.0.0.1", 0, port_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  // Connect until one attempt stays unanswered: from then on the kernel drops
  // every new SYN for this port.
  for (int attempt = 0; attempt < 64 && !full_; ++attempt) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) break;
    const int rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (rc == 0) {
      fillers_.push_back(fd);
      continue;
    }
    pollfd entry{fd, POLLOUT, 0};
    // A pending connect is given 300 ms; an SO_ERROR of 0 means the handshake finished and the
    // socket joins the fillers.
    if (errno == EINPROGRESS && poll(&entry, 1, 300) == 1) {
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      if (error == 0) {
        fillers_.push_back(fd);
        continue;
      }
    }
    // Refused, failed or unanswered within 300 ms: the queue is taken as full and this socket is
    // dropped.
    full_ = true;
    close(fd);
  }
}

UnansweredListener::~UnansweredListener() {
  for (const int fd : fillers_) close(fd);
  close(listenFd_);
}

std::string ResponseHead(std::size_t length) {
  // ResponseHead(5) ends in Content-Length: 5 and the blank line, so the body bytes follow
  // directly.
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(length) + "\r\n\r\n";
}

}  // namespace qingyou::testing
