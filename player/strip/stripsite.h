#pragma once

#include <QString>
#include <QUrl>

namespace qingyou {

// The one site a strip may show: the scheme, host and port of the address the
// program last gave it. Only an http or https address with a host names a
// site; any other gives the empty site, which holds nothing.
class StripSite {
 public:
  StripSite() = default;
  explicit StripSite(const QUrl& address);

  // Whether `url` is on this site: the same scheme, host (QUrl keeps hosts in
  // lower case) and port, a missing port read as the scheme's default. User
  // names and passwords in `url` are refused: a page could hide another host
  // behind one.
  [[nodiscard]] bool Holds(const QUrl& url) const;
  [[nodiscard]] bool IsEmpty() const { return scheme_.isEmpty(); }

 private:
  QString scheme_;
  QString host_;
  int port_ = -1;
};

// Whether a page may fetch `url` as a part of itself (audio, scripts, images,
// data it asks for): http and https from any host, web sockets, and the data:
// and blob: addresses the page makes itself. Local and special schemes
// (file:, ftp:, chrome:, qrc:, view-source: and the rest) are refused.
[[nodiscard]] bool IsSubresourceUrl(const QUrl& url);

// Whether a frame inside the page may show `url`: the site's own pages, and
// the empty documents the engine makes for new frames.
[[nodiscard]] bool IsFrameUrl(const StripSite& site, const QUrl& url);

}  // namespace qingyou
