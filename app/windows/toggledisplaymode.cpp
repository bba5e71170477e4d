#include "app/windows/toggledisplaymode.h"

#include "app/texts/shelltexts.h"
#include "app/widgets/messageboxes.h"

namespace qingyou {

void ToggleDisplayMode(DisplayMode current, const std::function<void(DisplayMode)>& setMode) {
  const DisplayMode next = OtherMode(current);
  ShowInfoBox(ModeSetMessage(next));
  setMode(next);
}

}  // namespace qingyou
