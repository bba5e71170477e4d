/*
 * Checks that pressing the main window's link switches the program between windowed and floating
 * display. The switch happens only after an information box is dismissed, the program's own mode
 * (not the link text) picks the direction, and a player that is already open is left alone. Each
 * press goes through PressLink, whose dismisser callback records the window's state while the box
 * is up. The shown tests get the program and the main window through ShellTest.
 */
#include "app/windows/toggledisplaymode.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/widgets/linklabel.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "player/floatingplayerwindow.h"
#include "player/playerwindow.h"
#include "tests/app/apptestsupport.h"

namespace qingyou {
namespace {

using testing::FakeStrip;
using testing::ModalBoxDismisser;
using testing::SeenBox;
using testing::ShellTest;

class ToggleDisplayModeTest : public ShellTest {
 protected:
  // What one press showed: the box as the dismisser saw it, and the main window's state while that
  // box was open.
  struct Press {
    SeenBox box;
    // The main window's caption and link text while the box was up.
    QString captionMeanwhile;
    QString linkMeanwhile;
    // Holds Windowed unless the dismisser callback ran, so it means something only when box.seen
    // is true.
    DisplayMode modeMeanwhile = DisplayMode::Windowed;
  };

  // A left-button press on the link, the box dismissed by OK, then the
  // button let go.
  Press PressLink(MainWindow* window) {
    Press press;
    // Made before the press so it is already waiting when the box opens; its callback reads the
    // caption, link and mode before the box is dismissed.
    const ModalBoxDismisser dismisser([&](const SeenBox&) {
      press.captionMeanwhile = window->windowTitle();
      press.linkMeanwhile = window->Link()->text();
      press.modeMeanwhile = program->Mode();
    });
    QTest::mousePress(window->Link(), Qt::LeftButton);
    QTest::mouseRelease(window->Link(), Qt::LeftButton);
    // Read after the release, by which point the box has been dismissed and the switch has had its
    // chance to run.
    press.box = dismisser.Seen();
    return press;
  }
};

// The two steps share one window and run in order: the second starts from the floating mode left
// by the first, so reordering them breaks the "before" values.
TEST_F(ToggleDisplayModeTest, TwoPressesGoToFloatingAndBackAfterTheirBoxes) {
  MainWindow* window = OpenMain();
  ASSERT_NE(window, nullptr);

  const struct {
    QString message;
    QString captionBefore;
    QString linkBefore;
    DisplayMode modeBefore;
    QString captionAfter;
    QString linkAfter;
    DisplayMode modeAfter;
  } steps[] = {
      {QStringLiteral("悬浮模式设置成功"), QStringLiteral("青柚_歌曲   [窗口]"),
       QStringLiteral("悬浮模式"), DisplayMode::Windowed, QStringLiteral("青柚_歌曲   [悬浮]"),
       QStringLiteral("窗口模式"), DisplayMode::Floating},
      {QStringLiteral("窗口模式设置成功"), QStringLiteral("青柚_歌曲   [悬浮]"),
       QStringLiteral("窗口模式"), DisplayMode::Floating, QStringLiteral("青柚_歌曲   [窗口]"),
       QStringLiteral("悬浮模式"), DisplayMode::Windowed},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.message.toStdString());
    const Press press = PressLink(window);
    // Without a box there is nothing to compare, so the rest of this step is skipped.
    ASSERT_TRUE(press.box.seen);
    EXPECT_EQ(press.box.caption, QStringLiteral("信息："));
    EXPECT_EQ(press.box.text, step.message);
    EXPECT_EQ(press.box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(press.box.modality, Qt::ApplicationModal);
    EXPECT_FALSE(press.box.hasParent);
    EXPECT_EQ(press.box.buttons, 1);
    // Nothing changes until the box has been dismissed.
    EXPECT_EQ(press.captionMeanwhile, step.captionBefore);
    EXPECT_EQ(press.linkMeanwhile, step.linkBefore);
    EXPECT_EQ(press.modeMeanwhile, step.modeBefore);

    EXPECT_EQ(window->windowTitle(), step.captionAfter);
    EXPECT_EQ(window->Link()->text(), step.linkAfter);
    EXPECT_EQ(program->Mode(), step.modeAfter);
  }
  // After both presses, no modal box is left open.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The mode has one owner: a link whose text went out of step with it does
// not decide the direction, and shows the mode again afterwards.
TEST_F(ToggleDisplayModeTest, TheModeNotTheLinkTextDecidesTheDirection) {
  MainWindow* window = OpenMain();
  ASSERT_NE(window, nullptr);
  const struct {
    const char* name;
    DisplayMode modeBefore;
    QString linkBefore;
    QString message;
    DisplayMode modeAfter;
    QString linkAfter;
  } cases[] = {
      {"LinkSaysFloatingWhileModeIsFloating", DisplayMode::Floating, QStringLiteral("悬浮模式"),
       QStringLiteral("窗口模式设置成功"), DisplayMode::Windowed, QStringLiteral("悬浮模式")},
      {"LinkSaysWindowedWhileModeIsWindowed", DisplayMode::Windowed, QStringLiteral("窗口模式"),
       QStringLiteral("悬浮模式设置成功"), DisplayMode::Floating, QStringLiteral("窗口模式")},
      {"AnyOtherTextFollowsTheMode", DisplayMode::Floating, QStringLiteral("悬浮模式 "),
       QStringLiteral("窗口模式设置成功"), DisplayMode::Windowed, QStringLiteral("悬浮模式")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the mode and the link text separately, so the two can disagree; only the mode should
    // decide what happens.
    program->SetDisplayMode(c.modeBefore);
    // In the third case the trailing space matches neither label, and afterwards the link shows
    // the label for the new mode.
    window->Link()->setText(c.linkBefore);
    const Press press = PressLink(window);
    ASSERT_TRUE(press.box.seen);
    EXPECT_EQ(press.box.text, c.message);
    EXPECT_EQ(program->Mode(), c.modeAfter);
    EXPECT_EQ(window->Link()->text(), c.linkAfter);
  }
}

TEST_F(ToggleDisplayModeTest, SwitchingLeavesAnOpenPlayerAloneAndTheNextPlayUsesTheNewMode) {
  MainWindow* window = OpenMain();
  ASSERT_NE(window, nullptr);
  ResultListView* list = window->List();
  list->AddItem("1     first", 2345678, "first");
  list->AddItem("2     second", 91, "second");
  // Lets the view lay out its rows so that visualRect gives a real position.
  QCoreApplication::processEvents();

  // Through the window, so the toolkit sees press, release, press, release
  // and makes the double-click of them itself.
  const auto doubleClickLine = [&](int index) {
    // The row's centre is in viewport coordinates and is mapped into the window, because the
    // clicks go to the window handle.
    const QPoint at = list->visualRect(list->model()->index(index, 0)).center();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                       list->viewport()->mapTo(window, at));
  };

  doubleClickLine(0);
  ASSERT_TRUE(testing::IsOpen(*program, WindowId::Player));
  EXPECT_FALSE(testing::IsOpen(*program, WindowId::FloatingPlayer));
  // The cast relies on the test setup having given the player a FakeStrip.
  auto* windowedStrip = static_cast<FakeStrip*>(program->Players().Windowed()->Strip());
  ASSERT_EQ(windowedStrip->addresses.size(), 1u);
  EXPECT_EQ(windowedStrip->Address().toString(),
            QStringLiteral("http://127.0.0.1:9/player.swf?songtype=fc&songid=2345678"));

  // The link is pressed only once the main window is active again; the wait fails the test if
  // activation never comes.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ASSERT_TRUE(PressLink(window).box.seen);
  ASSERT_EQ(program->Mode(), DisplayMode::Floating);
  EXPECT_TRUE(testing::IsOpen(*program, WindowId::Player));
  // The mode switch neither reloads nor closes the windowed strip, so it still has exactly one
  // address.
  EXPECT_EQ(windowedStrip->addresses.size(), 1u);

  doubleClickLine(1);
  // The next play opens a floating player in the new mode, while the windowed player stays open.
  ASSERT_TRUE(testing::IsOpen(*program, WindowId::FloatingPlayer));
  EXPECT_TRUE(testing::IsOpen(*program, WindowId::Player));
  auto* floatingStrip = static_cast<FakeStrip*>(program->Players().Floating()->Strip());
  ASSERT_EQ(floatingStrip->addresses.size(), 1u);
  EXPECT_EQ(floatingStrip->Address().toString(),
            QStringLiteral("http://127.0.0.1:9/player.swf?songtype=fc&songid=91"));
  // The windowed player still holds its own song.
  EXPECT_EQ(windowedStrip->addresses.size(), 1u);
}

}  // namespace
}  // namespace qingyou
