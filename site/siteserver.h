#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "site/catalogue.h"
#include "site/requestloop.h"
#include "site/uniquefd.h"

namespace qingyou::site {

// True for "localhost", any 127.x.x.x address and "::1": the only hosts the
// site agrees to listen on.
[[nodiscard]] bool IsLoopbackHost(std::string_view host);

// The song site as an HTTP server. Pages:
//   GET /sfc.aspx?key=K&kind=1                 search result page
//   GET /<id>.html                             song page
//   GET /player.swf?songtype=fc&songid=<id>    player page for the strip
//   GET /audio/<id>.wav                        the song's clip
//   GET /                                      front page
// Handlers run on the server's worker threads; the catalogue is read-only
// once the server is built, so they share it without a lock.
//
// Connections are served by a RequestLoop with its default LoopLimits: heads
// within a few seconds and 16 KiB, no request bodies (413), a Range naming
// more than one range answered with the whole resource once, pipelined
// requests answered in order, and a listening queue deep enough for a burst
// of connections before any is accepted.
class SiteServer {
 public:
  // Throws std::invalid_argument when `host` is not a loopback host.
  SiteServer(std::vector<Song> songs, std::string host);
  ~SiteServer();
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  // Binds and listens on the host at `port` (the first of the host's
  // addresses that binds); 0 picks a free port. Returns the port in use, or
  // -1 when the address cannot be bound, including a port another socket
  // listens on. Call once.
  [[nodiscard]] int Bind(int port);

  // Accepts requests until Stop(); call after a successful Bind. Returns false
  // when serving failed or nothing was bound. Returns at once if Stop() came
  // first. Closes the listening socket as it returns.
  bool Run();

  // Makes Run() return; safe from any thread, before, during or after Run().
  void Stop();

  // "http://host:port/": the base of the song page links; valid after Bind.
  [[nodiscard]] std::string SongPageBaseUrl() const;

  // "host:port" with IPv6 hosts in brackets; valid after Bind.
  [[nodiscard]] std::string Authority() const;

 private:
  class Router;

  void Route();
  std::shared_ptr<const std::string> ClipOf(const Song& song);

  std::vector<Song> songs_;
  std::string host_;
  int port_ = -1;
  std::unique_ptr<Router> router_;
  RequestLoop loop_;
  UniqueFd listening_;

  std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  bool stopRequested_ = false;
  bool inRun_ = false;

  // Clips are made on first request and kept: players fetch them repeatedly,
  // often in byte ranges.
  std::mutex clipMutex_;
  std::map<int, std::shared_ptr<const std::string>> clips_;
};

}  // namespace qingyou::site
