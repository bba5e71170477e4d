/*
 * Builds the windowed player: a titled shell window holding the version notes and a browser strip,
 * which Create hands back only once the strip exists.
 */
#include "player/playerwindow.h"

#include <QLabel>
#include <memory>

#include "ui/gbk.h"
#include "ui/noteslabel.h"
#include "ui/shelltexts.h"
#include "ui/xpstyle.h"

namespace qingyou {

PlayerWindow::PlayerWindow() : ShellWindow(kOuterSize, kTitledWindowFlags) {
  setObjectName(QStringLiteral("PlayerWindow"));
  setWindowTitle(ToQString(ProgramName()));
}

PlayerWindow* PlayerWindow::Create(const StripFactory& makeStrip) {
  std::unique_ptr<PlayerWindow> window(new PlayerWindow());

  // In the layout's order: the notes, then the strip.
  auto* notes = new NotesLabel(ToQStringLines(VersionNotes()), window.get());
  notes->setObjectName(QStringLiteral("标签1"));
  SetLabelTextColour(*notes);
  notes->setGeometry(8, 56, 256, 152);

  BrowserStrip* strip = MakePlayerStrip(makeStrip, window.get());
  // The unique_ptr then deletes the window and the notes it parents, so no caller gets a window
  // without a strip.
  if (strip == nullptr) return nullptr;
  strip->setGeometry(8, 8, 256, 40);
  window->strip_ = strip;
  return window.release();
}

}  // namespace qingyou
