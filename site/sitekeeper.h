#pragma once

#include <chrono>
#include <string>

namespace qingyou::site {

// What the menu entry's launcher needs to share one bundled site among the
// programs started from it.
struct KeeperOptions {
  std::string siteProgram;  // the qingyou-site executable
  std::string host;         // the address the program is built for
  int port = 0;
  // How long a launcher waits for the site to listen before it gives up and
  // starts the program alone.
  std::chrono::milliseconds startTimeout{20000};
};

// The abstract socket name of the keeper of `host`:`port` for user `uid`.
// Abstract names vanish with the process that bound them, so a killed
// keeper leaves nothing behind to clean up.
[[nodiscard]] std::string KeeperSocketName(const std::string& host, int port, unsigned uid);

// True when something accepts TCP connections at `host`:`port` within
// `timeout`.
[[nodiscard]] bool AddressServed(const std::string& host, int port,
                                 std::chrono::milliseconds timeout);

// Makes sure the bundled site serves the address and returns a descriptor
// that keeps it serving for as long as it stays open in any process (it is
// not closed on exec, so the program the launcher becomes holds it until it
// ends, however it ends). The site is started, in a keeper process of its
// own, only when no keeper of this user runs for the address and nothing else
// serves it; the keeper stops the site once the last holder is gone.
// Returns -1 when the program should run alone: something else serves the
// address, or the site could not be started (why is printed on stderr).
[[nodiscard]] int HoldSite(const KeeperOptions& options);

}  // namespace qingyou::site
