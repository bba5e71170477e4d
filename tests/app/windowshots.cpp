// app_window_shots DIR
//
// Opens the main window and the player window the way the program does (a
// real browser strip, nothing loaded yet) and saves what the screen shows of
// each, window frame included when a window manager draws one, as
// DIR/main-window.png and DIR/player-window.png. A strip with nothing loaded
// is blank, so the floating player, all strip, is pictured playing by
// tests/e2e/playback_screenshots.sh instead. A tool for the documentation,
// run on a virtual display:
//   scripts/headless.sh build/<dir>/tests/app/app_window_shots docs
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <functional>

#include "app/desktop/platform.h"
#include "app/program.h"
#include "app/runtimeerrorrelay.h"
#include "player/strip/stripengine.h"
#include "ui/shellwindow.h"

namespace {

// Opens a window with `open` and saves a picture of `window()` as `file`.
bool Shoot(const std::function<bool()>& open, const std::function<QWidget*()>& windowOf,
           const QString& file) {
  if (!open()) {
    std::fprintf(stderr, "app_window_shots: cannot open %s\n", qUtf8Printable(file));
    return false;
  }
  QWidget* window = windowOf();
  if (!QTest::qWaitForWindowExposed(window)) return false;
  // Let fonts, the style and a window manager's frame settle.
  QTest::qWait(1500);
  const QRect frame = window->frameGeometry();
  const QPixmap shot =
      window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (!shot.save(file)) {
    std::fprintf(stderr, "app_window_shots: cannot write %s\n", qUtf8Printable(file));
    return false;
  }
  std::printf("%s: %dx%d at %d,%d\n", qUtf8Printable(file), frame.width(), frame.height(),
              frame.x(), frame.y());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qingyou::PreferXcbPlatform(argc, argv);
  qingyou::PrepareBrowserStrip();
  QApplication app(argc, argv);
  qingyou::InstallRuntimeErrorBox();
  if (argc != 2) {
    std::fprintf(stderr, "usage: app_window_shots DIR\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  qingyou::Program program;
  const bool ok =
      Shoot([&] { return program.Windows().OpenMain(); }, [&] { return program.Main(); },
            dir.filePath(QStringLiteral("main-window.png"))) &&
      Shoot([&] { return program.Players().Open(qingyou::DisplayMode::Windowed); },
            [&] { return program.Players().Window(qingyou::DisplayMode::Windowed); },
            dir.filePath(QStringLiteral("player-window.png")));
  return ok ? 0 : 1;
}
