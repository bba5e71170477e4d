// The player windows with the real browser strip (web engine), on a virtual
// display: they open, hold a blank disabled strip, and the floating one can
// still be dragged by a press over the engine's own widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "app/program.h"
#include "playback/displaymode.h"
#include "player/floatingplayerwindow.h"
#include "player/playerwindow.h"
#include "player/strip/stripengine.h"
#include "tests/player/strip/contextchecks.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/waituntil.h"

namespace qingyou {
namespace {

class RealStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramOptions options;
    options.site = SongSite{Text("http://127.0.0.1:9")};
    options.search = [](const Text&, ResultList&) {};
    program = std::make_unique<Program>(options);
  }
  void TearDown() override {
    program.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::unique_ptr<Program> program;
};

TEST_F(RealStripTest, BothPlayersOpenWithABlankDisabledStrip) {
  for (const DisplayMode mode : {DisplayMode::Windowed, DisplayMode::Floating}) {
    ASSERT_TRUE(program->Players().Open(mode));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program->Players().Window(mode)));
    BrowserStrip* strip = program->Players().Strip(mode);
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isEnabled());
    EXPECT_TRUE(strip->Address().isEmpty());
    if (mode == DisplayMode::Windowed) {
      EXPECT_EQ(strip->size(), QSize(256, 40));
    } else {
      // The floating player's strip fills the inside of its frame.
      EXPECT_EQ(strip->geometry(), program->Players().Floating()->contentsRect());
    }
    EXPECT_EQ(strip->LoadsStarted(), 0);
  }
}

TEST_F(RealStripTest, APressOverTheEngineStillDragsTheFloatingPlayer) {
  ASSERT_TRUE(program->Players().Open(DisplayMode::Floating));
  FloatingPlayerWindow* window = program->Players().Floating();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ASSERT_TRUE(program->Players().SetStripAddress(DisplayMode::Floating, "about:blank"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Strip()->LoadsFinished() > 0; }, 30000));

  // Over the strip, whose engine draws in widgets of its own.
  const QPoint grab(120, 20);
  ASSERT_TRUE(window->Strip()->geometry().contains(grab));

  QWindow* handle = window->windowHandle();
  const QPoint start = window->pos();
  const QPoint grabbed = handle->mapToGlobal(grab);
  QTest::mousePress(handle, Qt::LeftButton, {}, grab);
  QTest::mouseMove(handle, handle->mapFromGlobal(grabbed + QPoint(30, 25)));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(grabbed + QPoint(30, 25)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->pos() == start + QPoint(30, 25); }, 2000))
      << window->pos().x() << "," << window->pos().y();
}

TEST_F(RealStripTest, EachWindowBecomesActiveWhenOpened) {
  ASSERT_TRUE(program->Windows().OpenMain());
  EXPECT_TRUE(QTest::qWaitForWindowActive(program->Main()));
  for (const DisplayMode mode : {DisplayMode::Windowed, DisplayMode::Floating}) {
    ASSERT_TRUE(program->Players().Open(mode));
    EXPECT_TRUE(QTest::qWaitForWindowActive(program->Players().Window(mode)))
        << static_cast<int>(mode);
  }
}

TEST_F(RealStripTest, EscClosesTheFloatingPlayerAndItsStripGoesWithIt) {
  ASSERT_TRUE(program->Players().Open(DisplayMode::Floating));
  FloatingPlayerWindow* window = program->Players().Floating();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const QPointer<BrowserStrip> strip(window->Strip());
  QTest::keyClick(window, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(program->Players().Floating(), nullptr);
  EXPECT_TRUE(strip.isNull());
}

// The windowed player the warm-up made ahead, off the screen; nullptr while
// there is none.
PlayerWindow* SparePlayer() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* player = qobject_cast<PlayerWindow*>(widget);
    if (player != nullptr && player->testAttribute(Qt::WA_DontShowOnScreen)) return player;
  }
  return nullptr;
}

// Made off the screen while the previous song played, the next player window
// shows its page on the screen and is heard like one made at the click.
TEST_F(RealStripTest, APlayerMadeAheadOffTheScreenDrawsAndPlaysOnceOpened) {
  testing::LoopbackServer server;
  testing::ServeColourAndTone(server);
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(program->Players().Windowed()));
  QPointer<PlayerWindow> spare;
  ASSERT_TRUE(testing::WaitUntil(
      [&] {
        spare = SparePlayer();
        return !spare.isNull();
      },
      60000));
  program->Players().Windowed()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));
  ASSERT_EQ(program->Players().Windowed(), spare.data());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(spare.data()));
  EXPECT_TRUE(spare->Strip()->Address().isEmpty());
  testing::ExpectDrawsAndPlays(*spare->Strip(), server);
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  qingyou::PrepareBrowserStrip();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
