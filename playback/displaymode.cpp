#include "playback/displaymode.h"

namespace qingyou {

namespace {
DisplayModeValue g_displayMode = Windowed;  // touched on the UI thread only
}  // namespace

DisplayModeValue DisplayMode() noexcept {
  return g_displayMode;
}

void SetDisplayMode(DisplayModeValue mode) noexcept {
  g_displayMode = mode;
}

}  // namespace qingyou
