#pragma once

#include <optional>

#include "playback/playerwindows.h"
#include "playback/playrequest.h"
#include "search/resultlist.h"
#include "search/songsite.h"

namespace qingyou {

// The result list's double-click handler: plays the current line's song in
// the player window of `mode` (the display mode of now) and returns what it
// played; nullopt, with nothing done, when no line is current. A player
// window that cannot be made is the fatal run-time error "指定窗口尚未载入"; a
// site address answered on this machine by another user's program
// (JudgeSitePeer) is the fatal run-time error of the refusal, before any
// window opens.
std::optional<PlayRequest> OnResultDoubleClicked(const ResultList& list, DisplayMode mode,
                                                 PlayerWindows& windows,
                                                 const SongSite& site = DefaultSongSite());

}  // namespace qingyou
