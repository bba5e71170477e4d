#pragma once

#include "playback/displaymode.h"
#include "text/text.h"

namespace qingyou {

// The two player windows as playback sees them, one for each display mode;
// the shell implements this.
class PlayerWindows {
 public:
  virtual ~PlayerWindows() = default;
  // OpenWindow for the player window of `mode`: creates it from its layout or
  // restores/activates the open one. False when it cannot be created.
  virtual bool Open(DisplayMode mode) = 0;
  // Points the browser strip 超文本浏览框1 of the open window of `mode` at
  // `url`, starting a navigation on every call. False when that window is not
  // open.
  virtual bool SetStripAddress(DisplayMode mode, const Text& url) = 0;
};

}  // namespace qingyou
