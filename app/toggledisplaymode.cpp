#include "app/toggledisplaymode.h"

#include <QPointer>

#include "app/mainwindow.h"
#include "app/messageboxes.h"
#include "app/shelltexts.h"
#include "playback/displaymode.h"

namespace qingyou {

void ToggleDisplayMode(MainWindow& window) {
  const DisplayModeValue next = DisplayMode() == Windowed ? Floating : Windowed;
  const QPointer<MainWindow> alive(&window);
  ShowInfoBox(ModeSetMessage(next));
  SetDisplayMode(next);
  // The box keeps every other window from input, but not from the window
  // manager's hands; do not touch a main window that went meanwhile.
  if (alive.isNull()) return;
  window.ShowDisplayMode(next);
}

}  // namespace qingyou
