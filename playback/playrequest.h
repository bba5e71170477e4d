#pragma once

#include "playback/displaymode.h"
#include "text/text.h"

namespace qingyou {

// What one double-click (or Enter, an accessible action, or the desktop's
// next and previous) plays, worked out once: the player window, the
// accessible names and the desktop's media panel all read this value.
struct PlayRequest {
  // The display mode of the moment: which player window plays it.
  DisplayMode mode = DisplayMode::Windowed;
  // The line of the result list, 0-based.
  int line = -1;
  // The song's id on the site: the line's value.
  int songId = -1;
  // The site's player page for the song.
  Text address;
  // The line's title, without its number.
  Text title;

  bool operator==(const PlayRequest&) const = default;
};

}  // namespace qingyou
