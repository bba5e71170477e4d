#include "playback/onresultdoubleclicked.h"

#include "search/peerowner.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"
#include "text/textops.h"

namespace qingyou {

void OnResultDoubleClicked(const ResultList& list, DisplayMode mode, PlayerWindows& windows,
                           const SongSite& site) {
  // Without a current line there is no song to play; opening a window for
  // the song -1 would only show the site's "unknown song" page.
  const int index = list.CurrentIndex();
  if (index < 0) return;

  // Whoever answers at the site's address now would play their page in the
  // strip: another user's program (the site went away and someone else
  // took the port) ends the program as a refused search does.
  std::string peer;
  const PeerVerdict verdict = JudgeSitePeer(site, peer);
  if (!verdict.allowed) RaiseRuntimeError(0, PeerRefusedMessage(peer, verdict.uid));

  // A window that could not be created shows up when its address is set.
  (void)windows.Open(mode);
  const Text url = TextConcat(PlayerBaseUrl(site), IntToText(list.GetItemValue(index)));
  if (!windows.SetStripAddress(mode, url)) {
    RaiseRuntimeError(0, Utf8ToGbk("指定窗口尚未载入"));
  }
}

}  // namespace qingyou
