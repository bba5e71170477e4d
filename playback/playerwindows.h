#pragma once

#include "playback/playrequest.h"

namespace qingyou {

// The two player windows as playback sees them, one for each display mode.
class PlayerWindows {
 public:
  virtual ~PlayerWindows() = default;
  // Opens the player window of `request.mode` (made from its layout, or the
  // open one restored and activated) and points its browser strip
  // 超文本浏览框1 at `request.address`, starting a navigation on every call.
  // False when that window cannot be made.
  virtual bool Play(const PlayRequest& request) = 0;
};

}  // namespace qingyou
