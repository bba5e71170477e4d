#include "playback/onresultdoubleclicked.h"

#include "search/peerowner.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"
#include "text/textops.h"

namespace qingyou {

namespace {

// What playing line `line` of `list` in `mode` means: its song id, the player
// page's address and its title; nullopt when `line` < 0.
std::optional<PlayRequest> RequestFor(const ResultList& list, int line, DisplayMode mode,
                                      const SongSite& site) {
  if (line < 0) return std::nullopt;
  const int songId = list.GetItemValue(line);
  return PlayRequest{mode, line, songId, TextConcat(PlayerBaseUrl(site), IntToText(songId)),
                     list.ItemTitle(line)};
}

}  // namespace

std::optional<PlayRequest> OnResultDoubleClicked(const ResultList& list, DisplayMode mode,
                                                 PlayerWindows& windows, const SongSite& site) {
  // Without a current line there is no song to play; opening a window for
  // the song -1 would only show the site's "unknown song" page.
  const std::optional<PlayRequest> request = RequestFor(list, list.CurrentIndex(), mode, site);
  if (!request) return std::nullopt;

  // Whoever answers at the site's address now would play their page in the
  // strip: another user's program (the site went away and someone else
  // took the port) ends the program as a refused search does.
  std::string peer;
  const PeerVerdict verdict = JudgeSitePeer(site, peer);
  if (!verdict.allowed) RaiseRuntimeError(0, PeerRefusedMessage(peer, verdict.uid));

  if (!windows.Play(*request)) RaiseRuntimeError(0, Utf8ToGbk("指定窗口尚未载入"));
  return request;
}

}  // namespace qingyou
