/*
 * Builds the site's origin once from the build-time scheme, host and port, and derives the search,
 * song-page and player URL prefixes by appending fixed paths to a site's origin.
 */
#include "search/songsite.h"

#include "text/textops.h"

namespace qingyou {

const SongSite& DefaultSongSite() {
  // A function-local static, built on the first call and shared by every later one.
  static const SongSite site{
      TextConcat(Text(QINGYOU_SITE_SCHEME), "://", QINGYOU_SITE_HOST, ":", QINGYOU_SITE_PORT)};
  return site;
}

Text SearchBaseUrl(const SongSite& site) {
  return TextConcat(site.origin, "/sfc.aspx?key=");
}

Text SongPageBaseUrl(const SongSite& site) {
  return TextConcat(site.origin, "/");
}

Text PlayerBaseUrl(const SongSite& site) {
  return TextConcat(site.origin, "/player.swf?songtype=fc&songid=");
}

}  // namespace qingyou
