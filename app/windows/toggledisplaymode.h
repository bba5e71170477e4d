#pragma once

#include <functional>

#include "playback/displaymode.h"

namespace qingyou {

// Handler of a left-button press on the mode link: the information box
// naming the other mode comes first and is waited for, then `setMode` is
// given OtherMode(`current`). Never opens, closes or changes a player window.
void ToggleDisplayMode(DisplayMode current, const std::function<void(DisplayMode)>& setMode);

}  // namespace qingyou
