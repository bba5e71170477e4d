/*
 * Toggles between the two display modes, showing and awaiting the information box before applying
 * the next mode.
 */
#include "app/windows/toggledisplaymode.h"

#include "app/widgets/messageboxes.h"
#include "ui/shelltexts.h"

namespace qingyou {

void ToggleDisplayMode(DisplayMode current, const std::function<void(DisplayMode)>& setMode) {
  const DisplayMode next = OtherMode(current);
  ShowInfoBox(ModeSetMessage(next));
  setMode(next);
}

}  // namespace qingyou
