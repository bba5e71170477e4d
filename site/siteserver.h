#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "site/catalogue.h"
#include "site/uniquefd.h"

namespace qingyou::site {

// True for "localhost", any 127.x.x.x address and "::1": the only hosts the
// site agrees to listen on.
[[nodiscard]] bool IsLoopbackHost(std::string_view host);

// What the site holds for each client, and for how long. Waiting on a
// connection costs no thread, so slow or idle clients cannot keep others
// waiting; these bound what each one may hold.
struct SiteLimits {
  // From a connection's start, or the end of its last answer, to the end of
  // the next request's head, however its bytes trickle in.
  std::chrono::milliseconds headTimeout{5000};
  // A connection on which nothing moves for this long is closed: an idle
  // one, or an answer the client takes no byte of. Whole seconds.
  std::chrono::seconds stallTimeout{5};
  // An answer not taken whole within this long is dropped.
  std::chrono::milliseconds answerTimeout{60000};
  // A head longer than this is refused (414 when its request line alone is
  // this long, else 431).
  std::size_t maxHeadBytes = 16 * 1024;
  // With this many connections open, a new one closes the one that has
  // waited longest for its client's next head.
  std::size_t maxConnections = 512;
  std::size_t maxRequestsPerConnection = 100;
};

// The song site as an HTTP server. Pages:
//   GET /sfc.aspx?key=K&kind=1                 search result page
//   GET /<id>.html                             song page
//   GET /player.swf?songtype=fc&songid=<id>    player page for the strip
//   GET /audio/<id>.wav                        the song's clip
//   GET /                                      front page
// HEAD is answered too. Requests are read by libmicrohttpd in its strict
// mode, and refused with 400 (and the connection closed) when a field name
// is not a token, a value holds a control byte, Host is missing from
// HTTP/1.1 or given twice, or the head holds bytes its fields do not account
// for (a folded line, a NUL, a line with an empty name, or more than one
// space after a colon). No request body is read: one announced gets 413.
// A head over SiteLimits::maxHeadBytes gets 414 or 431. A Range is served
// only when it names one range, so no answer is larger than its resource.
// Accepted sockets send without delay (TCP_NODELAY): each answer is handed
// over whole. The catalogue is read-only once the server is built.
class SiteServer {
 public:
  // Throws std::invalid_argument when `host` is not a loopback host, or is
  // "localhost" and resolves to any address that is not loopback.
  SiteServer(std::vector<Song> songs, std::string host, SiteLimits limits = {});
  ~SiteServer();
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  // Binds and listens on the host at `port` (the first of the addresses
  // checked in the constructor that binds); 0 picks a free port. Returns the
  // port in use, or -1 when the address cannot be bound, including a port
  // another socket listens on. Call once, or Adopt instead.
  [[nodiscard]] int Bind(int port);

  // Serves on `listening`, a TCP socket already bound and listening (handed
  // over by the process that keeps the port). Returns its port, or -1 when
  // it is not a listening TCP socket bound to a loopback address.
  [[nodiscard]] int Adopt(UniqueFd listening);

  // Serves `connected`, a socket already connected to a client (one end of
  // a socket pair, say), as if it had been accepted; waits for Run() to
  // start when it has not yet. False when the server did not take it, or
  // was stopped (the socket is closed then).
  bool Serve(UniqueFd connected);

  // Accepts requests until Stop(); call after a successful Bind or Adopt.
  // Returns false when serving could not start or nothing was bound.
  // Returns at once if Stop() came first. Closes the listening socket as it
  // returns.
  bool Run();

  // Makes Run() return, and waits until it has; safe from any thread,
  // before, during or after Run().
  void Stop();

  // "http://host:port/": the base of the song page links; valid after Bind.
  [[nodiscard]] std::string SongPageBaseUrl() const;

  // "host:port" with IPv6 hosts in brackets; valid after Bind.
  [[nodiscard]] std::string Authority() const;

 private:
  class Daemon;
  struct Page;

  // The answer to a GET of `target` (as sent, escapes untouched).
  [[nodiscard]] Page Answer(std::string_view target);
  std::shared_ptr<const std::string> ClipOf(const Song& song);

  std::vector<Song> songs_;
  std::string host_;
  SiteLimits limits_;
  std::vector<std::vector<unsigned char>> addresses_;  // sockaddrs checked to be loopback
  int port_ = -1;
  UniqueFd listening_;

  std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  bool stopRequested_ = false;
  bool inRun_ = false;
  Daemon* running_ = nullptr;  // while Run() serves

  // Clips are made on first request and kept: players fetch them repeatedly,
  // often in byte ranges.
  std::mutex clipMutex_;
  std::map<int, std::shared_ptr<const std::string>> clips_;
};

}  // namespace qingyou::site
