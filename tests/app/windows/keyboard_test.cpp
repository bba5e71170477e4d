// The main window worked from the keyboard alone: into the list and back,
// Enter on a line, and the mode link's key.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "app/accessibility/accessibility.h"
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
using testing::ShellTest;

class KeyboardTest : public ShellTest {
 protected:
  static void SetUpTestSuite() { InstallAccessibility(); }

  // A main window in `mode` holding `lines` lines "<i>     title<i>" with
  // values 100+i, the focus in the keyword box.
  MainWindow* OpenMainWithLines(int lines, DisplayMode mode = DisplayMode::Windowed) {
    program->SetDisplayMode(mode);
    MainWindow* main = OpenMain();
    if (main == nullptr || !testing::AddNumberedLines(*main->List(), lines)) return nullptr;
    main->KeywordBox()->setFocus();
    return main;
  }

  // Presses `key` on whatever has the focus, as the keyboard would.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }

  FakeStrip* StripOf(DisplayMode mode) const {
    return static_cast<FakeStrip*>(program->Players().Strip(mode));
  }
};

TEST_F(KeyboardTest, DownInTheBoxReachesTheCurrentLineElseLineOneAndUpOnLineOneComesBack) {
  const struct {
    const char* name;
    int lines;
    int currentBefore;  // -1: none
    bool reachesList;
    int currentAfter;
  } cases[] = {
      {"NoLinesStaysInTheBox", 0, -1, false, -1},
      {"NoCurrentLineGoesToLineOne", 3, -1, true, 0},
      {"ACurrentLineIsKept", 3, 2, true, 2},
  };
  for (const DisplayMode mode : {DisplayMode::Windowed, DisplayMode::Floating}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (mode == DisplayMode::Windowed ? " windowed" : " floating"));
      program = std::make_unique<Program>(Options());
      MainWindow* main = OpenMainWithLines(c.lines, mode);
      ASSERT_NE(main, nullptr);
      main->List()->SelectItem(c.currentBefore);
      main->KeywordBox()->setText(QStringLiteral("月亮"));

      Press(Qt::Key_Down);
      EXPECT_EQ(QApplication::focusWidget() == main->List(), c.reachesList);
      EXPECT_EQ(main->List()->CurrentIndex(), c.currentAfter);
      EXPECT_EQ(main->KeywordBox()->text(), QStringLiteral("月亮"));
      if (!c.reachesList) continue;

      // Up walks the lines to line 1, and from line 1 leaves for the box.
      for (int line = c.currentAfter; line > 0; --line) {
        Press(Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(), main->List());
        EXPECT_EQ(main->List()->CurrentIndex(), line - 1);
      }
      Press(Qt::Key_Up);
      EXPECT_EQ(QApplication::focusWidget(), main->KeywordBox());
      // The line stays current, and Down comes back to it.
      EXPECT_EQ(main->List()->CurrentIndex(), 0);
      Press(Qt::Key_Down, Qt::KeypadModifier);
      EXPECT_EQ(QApplication::focusWidget(), main->List());
      // Down walks on in the list; the list is still no tab stop.
      Press(Qt::Key_Down);
      EXPECT_EQ(main->List()->CurrentIndex(), 1);
      EXPECT_FALSE(main->List()->focusPolicy() & Qt::TabFocus);
    }
  }
}

TEST_F(KeyboardTest, EnterOnALinePlaysItAsADoubleClickWouldInBothModes) {
  for (const DisplayMode mode : {DisplayMode::Windowed, DisplayMode::Floating}) {
    SCOPED_TRACE(mode == DisplayMode::Windowed ? "windowed" : "floating");
    program = std::make_unique<Program>(Options());
    std::vector<int> played;
    program->SetPlayListener([&](int line) { played.push_back(line); });
    MainWindow* main = OpenMainWithLines(3, mode);
    ASSERT_NE(main, nullptr);

    // Enter in the box plays nothing, nor does it search.
    Press(Qt::Key_Return);
    EXPECT_TRUE(played.empty());
    EXPECT_FALSE(testing::IsOpen(*program, PlayerWindowId(mode)));

    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    ASSERT_TRUE(testing::IsOpen(*program, PlayerWindowId(mode)));
    EXPECT_FALSE(testing::IsOpen(*program, PlayerWindowId(OtherMode(mode))));
    ASSERT_EQ(StripOf(mode)->addresses.size(), 1u);
    EXPECT_EQ(StripOf(mode)->Address().toString(),
              QStringLiteral("http://127.0.0.1:9/player.swf?songtype=fc&songid=101"));
    EXPECT_EQ(played, std::vector<int>{1});
    EXPECT_EQ(main->List()->CurrentIndex(), 1);
    // The player says which song plays, as after a double-click.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(testing::WindowOf(*program, PlayerWindowId(mode)))
            ->text(QAccessible::Description),
        QStringLiteral("title2"));

    // The keypad's Enter on the next line plays it in the same window.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    main->List()->setFocus();
    Press(Qt::Key_Down);
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(StripOf(mode)->addresses.size(), 2u);
    EXPECT_TRUE(StripOf(mode)->Address().toString().endsWith(QStringLiteral("songid=102")));
    EXPECT_EQ(played, (std::vector<int>{1, 2}));
    EXPECT_EQ(searches.size(), 0u);
    program = nullptr;
    testing::ProcessDeferredDeletes();
  }
}

TEST_F(KeyboardTest, TheModeKeyPressesTheLinkFromAnywhereInTheWindowAndTypesNothing) {
  MainWindow* main = OpenMainWithLines(2);
  ASSERT_NE(main, nullptr);
  main->KeywordBox()->setText(QStringLiteral("月亮"));
  main->KeywordBox()->selectAll();
  const struct {
    const char* focus;
    QWidget* widget;
    QString message;
    DisplayMode modeAfter;
    QString captionAfter;
  } cases[] = {
      {"keyword box", main->KeywordBox(), QStringLiteral("悬浮模式设置成功"), DisplayMode::Floating,
       QStringLiteral("青柚_歌曲   [悬浮]")},
      {"search button", main->SearchButton(), QStringLiteral("窗口模式设置成功"),
       DisplayMode::Windowed, QStringLiteral("青柚_歌曲   [窗口]")},
      {"list", main->List(), QStringLiteral("悬浮模式设置成功"), DisplayMode::Floating,
       QStringLiteral("青柚_歌曲   [悬浮]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    c.widget->setFocus();
    DisplayMode meanwhile = c.modeAfter;
    const ModalBoxDismisser dismisser(
        [&](const testing::SeenBox&) { meanwhile = program->Mode(); });
    Press(Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(dismisser.Seen().seen);
    EXPECT_EQ(dismisser.Seen().text, c.message);
    EXPECT_NE(meanwhile, c.modeAfter);
    EXPECT_EQ(program->Mode(), c.modeAfter);
    EXPECT_EQ(main->windowTitle(), c.captionAfter);
    // Nothing reached the box's text, selected as it was.
    EXPECT_EQ(main->KeywordBox()->text(), QStringLiteral("月亮"));
  }
  EXPECT_TRUE(searches.empty());
  EXPECT_FALSE(testing::IsOpen(*program, WindowId::Player));
  EXPECT_FALSE(testing::IsOpen(*program, WindowId::FloatingPlayer));

  // A screen reader announces the key with the link's action.
  QAccessibleInterface* link = QAccessible::queryAccessibleInterface(main->Link());
  ASSERT_NE(link, nullptr);
  ASSERT_NE(link->actionInterface(), nullptr);
  EXPECT_EQ(
      link->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
      QStringList{QStringLiteral("Alt+M")});
}

}  // namespace
}  // namespace qingyou
