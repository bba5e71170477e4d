#include "site/loopbacklistener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace qingyou::site {

bool IsLoopbackAddress(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    sockaddr_in v4{};
    std::memcpy(&v4, &address, sizeof v4);
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (address.sa_family == AF_INET6) {
    sockaddr_in6 v6{};
    std::memcpy(&v6, &address, sizeof v6);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
  }
  return false;
}

std::optional<std::vector<std::vector<unsigned char>>> LoopbackAddresses(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), "0", &hints, &found) != 0 || found == nullptr) return {};
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> resolved(found, freeaddrinfo);
  std::vector<std::vector<unsigned char>> addresses;
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    if (!IsLoopbackAddress(*at->ai_addr)) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(at->ai_addr);
    addresses.emplace_back(bytes, bytes + at->ai_addrlen);
  }
  return addresses;
}

UniqueFd ListenOn(const std::vector<std::vector<unsigned char>>& addresses, int port, int& bound) {
  bound = -1;
  for (std::vector<unsigned char> address : addresses) {
    auto* raw = reinterpret_cast<sockaddr*>(address.data());
    const auto bigEndianPort = htons(static_cast<std::uint16_t>(port));
    if (raw->sa_family == AF_INET6) {
      reinterpret_cast<sockaddr_in6*>(raw)->sin6_port = bigEndianPort;
    } else {
      reinterpret_cast<sockaddr_in*>(raw)->sin_port = bigEndianPort;
    }
    UniqueFd sock(socket(raw->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock.Valid()) continue;
    // Not SO_REUSEPORT: that would let a second socket bind a port this one
    // holds and share its connections at random. SO_REUSEADDR alone still
    // allows a quick restart after a stop.
    const int yes = 1;
    setsockopt(sock.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The kernel caps the queue at net.core.somaxconn; a burst of connections
    // waits there instead of being dropped and retried seconds later.
    if (bind(sock.Get(), raw, static_cast<socklen_t>(address.size())) != 0 ||
        listen(sock.Get(), SOMAXCONN) != 0) {
      continue;
    }
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(sock.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    bound =
        ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port
                                          : reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
    return sock;
  }
  return {};
}

}  // namespace qingyou::site
