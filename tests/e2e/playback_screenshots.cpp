// Takes the README's pictures of playback: the main window after a search,
// the player window and the floating player while their songs play, and the
// main window listing the whole catalogue. Writes search-results.png,
// player-playing.png, floating-player-window.png and search-all.png into the
// folder given as the only argument. A player whose strip shows one flat
// colour (its page not drawn yet) is not pictured: the run fails instead.
//
// Run it through playback_screenshots.sh, which gives it a virtual display
// with a window manager, so the windows wear their frames and captions.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "app/program.h"
#include "app/widgets/linklabel.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "player/floatingplayerwindow.h"
#include "player/playerwindow.h"
#include "player/strip/browserstrip.h"
#include "tests/e2e/e2esupport.h"
#include "tests/e2e/soundmonitor.h"
#include "tests/e2e/toolsession.h"
#include "tests/support/modalbox.h"
#include "tests/support/waituntil.h"

namespace qingyou {
namespace {

// The window with the frame the window manager drew around it, as on screen.
bool Shoot(QWidget& window, const QString& path) {
  QApplication::processEvents();
  const QRect frame = window.frameGeometry();
  const QPixmap picture =
      window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (picture.isNull() || !picture.save(path)) {
    std::fprintf(stderr, "could not write %s\n", qUtf8Printable(path));
    return false;
  }
  std::printf("wrote %s (%dx%d)\n", qUtf8Printable(path), picture.width(), picture.height());
  return true;
}

// Whether the strip, as the screen shows it, holds more than one colour: a
// page that has not drawn yet leaves it flat white.
bool StripDrew(BrowserStrip& strip) {
  QApplication::processEvents();
  const QPoint origin = strip.mapToGlobal(QPoint(0, 0));
  const QImage picture = strip.screen()
                             ->grabWindow(0, origin.x(), origin.y(), strip.width(), strip.height())
                             .toImage();
  if (picture.isNull()) return false;
  const QRgb first = picture.pixel(0, 0);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y) != first) return true;
    }
  }
  return false;
}

// Waits until `strip` plays and shows its page, then lets the song run on.
bool WaitPlayingAndDrawn(BrowserStrip& strip) {
  if (!testing::WaitUntil([&] { return strip.RecentlyAudible(); }, 60000)) {
    std::fprintf(stderr, "the song did not start\n");
    return false;
  }
  if (!testing::WaitUntil([&] { return StripDrew(strip); }, 30000)) {
    std::fprintf(stderr, "the strip plays but shows nothing\n");
    return false;
  }
  testing::Pause(1500);
  return true;
}

int Run(const QDir& out) {
  testing::ToolSession session;
  if (!session.Start()) return 1;
  testing::SoundMonitor& monitor = session.Monitor();
  Program& program = session.Windows();
  MainWindow& main = *program.Main();

  if (!testing::SearchFor(main, QStringLiteral("月亮"))) return 1;
  if (main.List()->ItemCount() == 0) {
    std::fprintf(stderr, "the search found nothing\n");
    return 1;
  }
  // Let the window manager settle the frame and the list draw.
  testing::Pause(500);
  if (!Shoot(main, out.filePath(QStringLiteral("search-results.png")))) return 1;

  const std::size_t mark = monitor.Mark();
  testing::DoubleClickLine(main, 2);
  PlayerWindow* player = program.Players().Windowed();
  if (player == nullptr) {
    std::fprintf(stderr, "no player window opened\n");
    return 1;
  }
  if (!WaitPlayingAndDrawn(*player->Strip())) return 1;
  const testing::SoundLevel level = monitor.LevelSince(mark);
  std::printf("playing: rms %.3f, peak %.3f over %.1f s\n", level.rms, level.peak, level.seconds);
  if (!Shoot(*player, out.filePath(QStringLiteral("player-playing.png")))) return 1;
  // Closed first, so that the floating player is the only song heard.
  player->close();

  testing::DismissNextModalBox([&] { testing::ClickThroughWindow(*main.Link()); });
  testing::DoubleClickLine(main, 0);
  FloatingPlayerWindow* floating = program.Players().Floating();
  if (floating == nullptr) {
    std::fprintf(stderr, "no floating player opened\n");
    return 1;
  }
  if (!WaitPlayingAndDrawn(*floating->Strip())) return 1;
  if (!Shoot(*floating, out.filePath(QStringLiteral("floating-player-window.png")))) return 1;
  floating->close();

  // An empty keyword lists the whole catalogue: more lines than one column
  // holds, so the list continues in the next column and scrolls sideways.
  if (!testing::SearchFor(main, QString())) return 1;
  if (main.List()->ItemCount() <= 20) {
    std::fprintf(stderr, "the empty search listed too few songs to fill a column\n");
    return 1;
  }
  main.activateWindow();
  testing::Pause(500);
  return Shoot(main, out.filePath(QStringLiteral("search-all.png"))) ? 0 : 1;
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2 || !QDir(QString::fromLocal8Bit(argv[1])).exists()) {
    std::fprintf(stderr, "usage: playback_screenshots EXISTING_FOLDER\n");
    return 2;
  }
  return qingyou::Run(QDir(QString::fromLocal8Bit(argv[1])));
}
