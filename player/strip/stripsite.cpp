/*
 * Reduces an address to the one site a strip may show (its scheme, host and port), and decides
 * which addresses a page may fetch as parts of itself and which its frames may show, namely the
 * site's own pages or a new frame's blank document.
 */
#include "player/strip/stripsite.h"

#include <QStringView>

namespace qingyou {

namespace {

bool IsHttp(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int DefaultPort(const QString& scheme) {
  return scheme == QLatin1String("https") ? 443 : 80;
}

}  // namespace

StripSite::StripSite(const QUrl& address) {
  // Any refused address leaves scheme_ empty, so the site is empty and Holds refuses every
  // address.
  if (!address.isValid() || !IsHttp(address.scheme()) || address.host().isEmpty()) return;
  scheme_ = address.scheme();
  host_ = address.host();
  port_ = address.port(DefaultPort(scheme_));
}

bool StripSite::Holds(const QUrl& url) const {
  if (IsEmpty() || !url.isValid()) return false;
  if (!url.userInfo().isEmpty()) return false;
  return url.scheme() == scheme_ && url.host() == host_ && url.port(DefaultPort(scheme_)) == port_;
}

bool IsSubresourceUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme();
  return IsHttp(scheme) || scheme == QLatin1String("ws") || scheme == QLatin1String("wss") ||
         scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

bool IsFrameUrl(const StripSite& site, const QUrl& url) {
  if (site.Holds(url)) return true;
  // A new frame starts on an empty document of the page's own, never loaded.
  return url.scheme() == QLatin1String("about") &&
         (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

}  // namespace qingyou
