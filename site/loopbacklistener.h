#pragma once

#include <optional>
#include <string>
#include <vector>

#include "site/uniquefd.h"

struct sockaddr;

namespace qingyou::site {

// True for an IPv4 address in 127.0.0.0/8 and for ::1; false for any other
// address or family.
[[nodiscard]] bool IsLoopbackAddress(const sockaddr& address);

// The socket addresses of `host` (any port), when every one of them is
// loopback (127.x.x.x or ::1); nullopt when the host does not resolve or
// any address it resolves to is not loopback. A literal gives itself alone;
// "localhost" gives whatever the resolver says, which must all be loopback.
[[nodiscard]] std::optional<std::vector<std::vector<unsigned char>>> LoopbackAddresses(
    const std::string& host);

// A TCP socket bound to the first of `addresses` that binds at `port` (0:
// any free one) and listening with the deepest queue the system allows;
// non-blocking, closed on exec. `bound` gets the port in use. Invalid when
// none binds, including a port another socket listens on.
[[nodiscard]] UniqueFd ListenOn(const std::vector<std::vector<unsigned char>>& addresses, int port,
                                int& bound);

}  // namespace qingyou::site
