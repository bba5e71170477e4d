#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "site/listenerowner.h"

namespace qingyou::site {

// What the menu entry's launcher needs to share one bundled site among the
// programs started from it.
struct KeeperOptions {
  std::string siteProgram;  // the qingyou-site executable
  std::string host;         // the address the program is built for
  int port = 0;
  // How long a launcher waits for the site to listen, or for the keeper's
  // name to take its connection, before it gives up and refuses.
  std::chrono::milliseconds startTimeout{20000};
};

// The abstract socket name of the keeper of `host`:`port` for user `uid`.
// Abstract names vanish with the process that bound them, so a killed
// keeper leaves nothing behind to clean up.
[[nodiscard]] std::string KeeperSocketName(const std::string& host, int port, unsigned uid);

// The address of `host` at which something accepts TCP connections on
// `port` within `timeout` (the first of getaddrinfo's that does); nullopt
// when none does.
[[nodiscard]] std::optional<TableAddress> ServedAt(const std::string& host, int port,
                                                   std::chrono::milliseconds timeout);

// What HoldSite found for the program.
struct SiteHold {
  // Keeps the site serving while open (see HoldSite); -1 when no keeper of
  // this user holds it for the program.
  int fd = -1;
  // Empty when the program may use the address; else why it must not, for
  // the user: plain sentences in Chinese, UTF-8, no line breaks.
  std::string refusal;
};

// Makes sure the bundled site serves the address and returns a descriptor
// that keeps it serving for as long as it stays open in any process (it is
// not closed on exec, so the program the launcher becomes holds it until it
// ends, however it ends). The site is started, in a keeper process of its
// own, only when no keeper of this user runs for the address and nothing else
// serves it; the keeper stops the site once the last holder is gone.
// Something else serving the address is used (fd -1, no refusal) only when
// its listening socket is the user's own, root's or a system account's
// (below UID_MIN). Refused: a listener of another ordinary user or of no one
// the socket tables show, the keeper's name held by another user or by a
// process that takes no connections, a site that could not start (each also
// said on stderr). Every wait ends by options.startTimeout.
[[nodiscard]] SiteHold HoldSite(const KeeperOptions& options);

}  // namespace qingyou::site
