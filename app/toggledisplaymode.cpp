/*
 * Switches to the other display mode, showing a message about the new mode before `setMode`
 * applies it.
 */
#include "app/toggledisplaymode.h"

#include "app/messageboxes.h"
#include "app/shelltexts.h"

namespace qingyou {

void ToggleDisplayMode(DisplayMode current, const std::function<void(DisplayMode)>& setMode) {
  const DisplayMode next = OtherMode(current);
  // The message is built from `next`, so it names the mode about to be set.
  ShowInfoBox(ModeSetMessage(next));
  setMode(next);
}

}  // namespace qingyou
