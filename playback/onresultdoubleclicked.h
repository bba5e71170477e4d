#pragma once

#include "playback/playerwindows.h"
#include "search/resultlist.h"
#include "search/songsite.h"

namespace qingyou {

// The result list's double-click handler: opens the player window of `mode`
// (the display mode of now) and points its strip at the player page of the
// current line's song. Does nothing when no line is current. A player window
// that cannot be created is the fatal run-time error "指定窗口尚未载入"; a site
// address answered on this machine by another user's program (JudgeSitePeer)
// is the fatal run-time error of the refusal, before any window opens.
void OnResultDoubleClicked(const ResultList& list, DisplayMode mode, PlayerWindows& windows,
                           const SongSite& site = DefaultSongSite());

}  // namespace qingyou
