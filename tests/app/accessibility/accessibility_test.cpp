/*
 * Tests what the program reports to assistive technology through Qt's accessibility interfaces:
 * the main window controls' roles, names, actions and relations, the result list's lines as
 * children, which windows the application lists, and where focus is reported. Each test builds a
 * program on fake strips through ShellTest and opens the main window, sometimes with numbered
 * lines in the list. It then queries interfaces with Of and ActionsOf and drives them with
 * doAction or the list's table interface. A play is checked through the addresses a FakeStrip
 * records, waited for because they come from the event loop. Tests that loop over rounds replace
 * `program` themselves and tear it down at the end of each round.
 */
#include "app/accessibility/accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/widgets/linklabel.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "player/floatingplayerwindow.h"
#include "player/playerwindow.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/waituntil.h"
#include "text/text.h"
#include "text/textops.h"
#include "ui/gbk.h"
#include "ui/shelltexts.h"

namespace qingyou {
namespace {

using testing::FakeStrip;
using testing::ModalBoxDismisser;
using testing::ProcessDeferredDeletes;
using testing::ShellTest;
using testing::WaitUntil;

// Qt builds the interface from the installed factories; callers assert it is non-null where they
// go on to dereference it.
QAccessibleInterface* Of(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// Null in gives null out, and an interface without actions also gives null, so Of and ActionsOf
// can be chained and checked once.
QAccessibleActionInterface* ActionsOf(QAccessibleInterface* iface) {
  return iface != nullptr ? iface->actionInterface() : nullptr;
}

// Every interface under `root`, depth first, root included.
void Walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit) {
  if (root == nullptr) return;
  visit(root);
  // A null child is passed on and stopped by the guard at the top.
  for (int i = 0; i < root->childCount(); ++i) Walk(root->child(i), visit);
}

// The windows the program reports to assistive technology.
std::vector<QObject*> ReportedWindows() {
  std::vector<QObject*> windows;
  QAccessibleInterface* app = Of(qApp);
  // Only the application's direct children are taken; these are its top-level windows, and the
  // widgets inside them are not walked.
  for (int i = 0; i < app->childCount(); ++i) windows.push_back(app->child(i)->object());
  return windows;
}

class AccessibilityTest : public ShellTest {
 protected:
  // Static, so the accessibility factories are installed once for the suite, before the first
  // test's program is made.
  static void SetUpTestSuite() { InstallAccessibility(); }

  // A main window holding `count` lines "<i>     title<i>" with values 100+i.
  MainWindow* OpenMainWithLines(int count) {
    MainWindow* main = OpenMain();
    if (main == nullptr) return nullptr;
    // Null when the window did not open or a line did not land at its index, so one ASSERT_NE
    // covers both; count 2 gives "1     title1" with value 100 and "2     title2" with value 101.
    if (!testing::AddNumberedLines(*main->List(), count)) return nullptr;
    return main;
  }

  FakeStrip* StripOf(DisplayMode mode) const {
    BrowserStrip* strip =
        mode == DisplayMode::Windowed
            ? (program->Players().Windowed() ? program->Players().Windowed()->Strip() : nullptr)
            : (program->Players().Floating() ? program->Players().Floating()->Strip() : nullptr);
    // Null while that mode's player window is closed, which the WaitUntil calls poll on; the cast
    // rests on Options making every strip with FakeStripFactory.
    return static_cast<FakeStrip*>(strip);
  }
};

TEST_F(AccessibilityTest, EachControlOfTheMainWindowHasItsRoleNameAndActions) {
  MainWindow* main = OpenMainWithLines(2);
  ASSERT_NE(main, nullptr);
  // One row per control; an empty action list means the control must not offer press.
  const struct {
    const char* what;
    QObject* object;
    QAccessible::Role role;
    QString name;
    QStringList actions;
  } cases[] = {
      {"window", main, QAccessible::Window, ToQString(main->Caption()), {}},
      {"keyword box",
       main->KeywordBox(),
       QAccessible::EditableText,
       ToQString(SearchLabelText()),
       {}},
      {"search button",
       main->SearchButton(),
       QAccessible::Button,
       main->SearchButton()->text(),
       {QAccessibleActionInterface::pressAction()}},
      {"mode link",
       main->Link(),
       QAccessible::Link,
       main->Link()->text(),
       {QAccessibleActionInterface::pressAction()}},
      {"result list", main->List(), QAccessible::List, QStringLiteral("搜索结果"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QAccessibleInterface* iface = Of(c.object);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
    EXPECT_EQ(iface->text(QAccessible::Name), c.name);
    const QStringList actions =
        ActionsOf(iface) != nullptr ? ActionsOf(iface)->actionNames() : QStringList();
    for (const QString& action : c.actions) {
      EXPECT_TRUE(actions.contains(action)) << action.toStdString();
    }
    // A control with no listed actions must not claim to be pressable, so the edit box and the
    // list offer no press.
    if (c.actions.isEmpty()) {
      EXPECT_FALSE(actions.contains(QAccessibleActionInterface::pressAction()));
    }
  }

  // The keyword box says which label names it.
  const auto labels = Of(main->KeywordBox())->relations(QAccessible::Label);
  // Exactly one label relation, and its name is the same text the keyword box carries as its own
  // name.
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.front().first->text(QAccessible::Name), ToQString(SearchLabelText()));

  // The link and the list stay out of the tab order, as for the pointer.
  EXPECT_EQ(main->Link()->focusPolicy(), Qt::NoFocus);
  // Only the TabFocus bit is checked for the list, while the link must take no focus at all.
  EXPECT_FALSE(main->List()->focusPolicy() & Qt::TabFocus);
}

TEST_F(AccessibilityTest, TheLinksPressShowsTheInfoBoxThenSwitchesTheModeAfterOk) {
  MainWindow* main = OpenMain();
  ASSERT_NE(main, nullptr);
  // The two rounds switch the mode there and back, so the second starts from where the first left
  // it.
  for (const DisplayMode next : {DisplayMode::Floating, DisplayMode::Windowed}) {
    SCOPED_TRACE(next == DisplayMode::Floating ? "to floating" : "to windowed");
    const DisplayMode before = program->Mode();
    DisplayMode meanwhile = next;
    // The callback runs while the box is up and records the mode then; `meanwhile` starts as
    // `next`, so a callback that never ran fails the check against `before`.
    ModalBoxDismisser dismisser([&](const testing::SeenBox&) { meanwhile = program->Mode(); });
    ActionsOf(Of(main->Link()))->doAction(QAccessibleActionInterface::pressAction());
    // The action only asks: the box comes from the event loop, so a screen
    // reader's call returns at once.
    EXPECT_EQ(program->Mode(), before);
    ASSERT_TRUE(dismisser.WaitDismissed());
    // The mode is still the old one while the box shows; it changes only once the box is
    // dismissed.
    EXPECT_EQ(meanwhile, before);
    EXPECT_EQ(program->Mode(), next);
    EXPECT_EQ(Of(main->Link())->text(QAccessible::Name), ToQString(LinkTextFor(next)));
  }
}

TEST_F(AccessibilityTest, TheListNamesItsLinesAndSaysHowManyThereAre) {
  MainWindow* main = OpenMainWithLines(3);
  ASSERT_NE(main, nullptr);
  QAccessibleInterface* list = Of(main->List());
  ASSERT_EQ(list->childCount(), 3);
  // The description carries the count: three lines give "3 首歌曲".
  EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("3 首歌曲"));
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    QAccessibleInterface* line = list->child(row);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->role(), QAccessible::ListItem);
    EXPECT_EQ(line->text(QAccessible::Name), ToQString(main->List()->ItemText(row)));
    EXPECT_EQ(line->parent(), list);
    // Parent and index agree with child(row), so a reader can go up and come back to the same
    // line.
    EXPECT_EQ(list->indexOfChild(line), row);
    EXPECT_EQ(ActionsOf(line)->actionNames().value(0), QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(line->state().selectable);
    EXPECT_FALSE(line->state().selected);
  }
  // One past the end gives null rather than an empty line.
  EXPECT_EQ(list->child(3), nullptr);

  // A new search's lines replace the old ones under the same children.
  main->List()->ClearItems();
  main->List()->AddItem("1     another", 7, "another");
  EXPECT_EQ(list->childCount(), 1);
  EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("1 首歌曲"));
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("1     another"));
  main->List()->ClearItems();
  EXPECT_EQ(list->childCount(), 0);
  EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("0 首歌曲"));
}

// A screen reader may hold on to a line's object across searches: once the
// list has fewer lines, the objects past its end say they are gone and do
// nothing, and those still inside it read their new line.
TEST_F(AccessibilityTest, ALineObjectPastTheEndOfAShrunkListReportsItselfGone) {
  constexpr int kLines = 5;
  // Each round shrinks five lines to 4, 1 and then 0, on a fresh program so nothing carries over
  // from the last round.
  for (const int left : {4, 1, 0}) {
    SCOPED_TRACE(left);
    program = std::make_unique<Program>(Options());
    MainWindow* main = OpenMainWithLines(kLines);
    ASSERT_NE(main, nullptr);
    QAccessibleInterface* list = Of(main->List());
    std::vector<QAccessibleInterface*> lines;
    // Interfaces taken before the shrink, held as a screen reader would hold them.
    for (int row = 0; row < kLines; ++row) lines.push_back(list->child(row));

    main->List()->ClearItems();
    ASSERT_TRUE(testing::AddNumberedLines(*main->List(), left));
    for (int row = 0; row < kLines; ++row) {
      SCOPED_TRACE(row);
      QAccessibleInterface* line = lines[static_cast<std::size_t>(row)];
      ASSERT_NE(line, nullptr);
      // With left 1, row 0 reads "1     title1" and rows 1 to 4 report invalid, with an empty name
      // and an empty rect.
      const bool inside = row < left;
      EXPECT_EQ(line->isValid(), inside);
      EXPECT_EQ(line->state().invalid, !inside);
      EXPECT_EQ(line->text(QAccessible::Name).isEmpty(), !inside);
      EXPECT_EQ(line->rect().isEmpty(), !inside);
      if (inside) {
        EXPECT_EQ(line->text(QAccessible::Name), ToQString(main->List()->ItemText(row)));
      }
      // Toggle makes a line that still exists current; a line past the end leaves no current line,
      // so -1.
      ActionsOf(line)->doAction(QAccessibleActionInterface::toggleAction());
      EXPECT_EQ(main->List()->CurrentIndex(), inside ? row : -1);
      // The selection is cleared so each row's check starts from no current line.
      main->List()->SelectItem(-1);
    }
    // A press on a line that is gone plays nothing: a press on the first
    // line, which plays, comes after it.
    if (left > 0) {
      // The gone line is pressed first; had it played, the strip would hold two addresses or begin
      // with its own song rather than song 100.
      ActionsOf(lines.back())->doAction(QAccessibleActionInterface::pressAction());
      ActionsOf(lines.front())->doAction(QAccessibleActionInterface::pressAction());
      // The player window opens through the event loop, so the strip is waited for before its
      // addresses are read.
      ASSERT_TRUE(WaitUntil([&] { return StripOf(DisplayMode::Windowed) != nullptr; }, 10000));
      ASSERT_TRUE(
          WaitUntil([&] { return !StripOf(DisplayMode::Windowed)->addresses.empty(); }, 10000));
      EXPECT_EQ(StripOf(DisplayMode::Windowed)->addresses.size(), 1u);
      EXPECT_TRUE(StripOf(DisplayMode::Windowed)
                      ->addresses.front()
                      .toString()
                      .endsWith(QStringLiteral("songid=100")));
    }
    // Ends this round's program and runs its deferred deletes so the next round's windows don't
    // meet these.
    program = nullptr;
    ProcessDeferredDeletes();
  }
}

TEST_F(AccessibilityTest, SelectingALineThroughTheListMakesItCurrentAsAClickWould) {
  MainWindow* main = OpenMainWithLines(3);
  ASSERT_NE(main, nullptr);
  QAccessibleInterface* list = Of(main->List());
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_NE(table, nullptr);
  // Nothing is selected at the start, since the lines were added without a selection.
  EXPECT_TRUE(table->selectedRows().isEmpty());

  // Row 2 becomes current, as a click on it would make it.
  EXPECT_TRUE(table->selectRow(2));
  EXPECT_EQ(main->List()->CurrentIndex(), 2);
  EXPECT_EQ(table->selectedRows(), QList<int>{2});
  EXPECT_TRUE(list->child(2)->state().selected);
  EXPECT_FALSE(list->child(0)->state().selected);

  ActionsOf(list->child(1))->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(main->List()->CurrentIndex(), 1);
  // Row 3 is out of range for three lines, and unselecting is refused, leaving row 1 current.
  EXPECT_FALSE(table->selectRow(3));
  EXPECT_FALSE(table->unselectRow(1));
  EXPECT_EQ(main->List()->CurrentIndex(), 1);
}

TEST_F(AccessibilityTest, ALinesPlayActionPlaysThatLineAsADoubleClickWould) {
  for (const DisplayMode mode : {DisplayMode::Windowed, DisplayMode::Floating}) {
    SCOPED_TRACE(mode == DisplayMode::Windowed ? "windowed" : "floating");
    // A fresh program per mode, with the mode set before the main window opens, so the play lands
    // in that mode's player window.
    program = std::make_unique<Program>(Options());
    program->SetDisplayMode(mode);
    MainWindow* main = OpenMainWithLines(3);
    ASSERT_NE(main, nullptr);
    // Row 0 is selected first, so row 1 being current afterwards shows that the press moved the
    // selection.
    main->List()->SelectItem(0);

    ActionsOf(Of(main->List())->child(1))->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(WaitUntil([&] { return StripOf(mode) != nullptr; }, 10000));
    EXPECT_EQ(main->List()->CurrentIndex(), 1);
    ASSERT_EQ(StripOf(mode)->addresses.size(), 1u);
    // Row 1 holds value 101, which the address ends with.
    EXPECT_TRUE(StripOf(mode)->addresses.back().toString().endsWith(QStringLiteral("songid=101")))
        << StripOf(mode)->addresses.back().toString().toStdString();

    // The player window and its strip say which song plays.
    QWidget* player = testing::WindowOf(*program, PlayerWindowId(mode));
    // The player describes the song by the line's third text, "title2", not by the numbered line.
    EXPECT_EQ(Of(player)->text(QAccessible::Description), QStringLiteral("title2"));
    EXPECT_EQ(Of(StripOf(mode))->text(QAccessible::Name), QStringLiteral("title2"));
    if (mode == DisplayMode::Floating) {
      // Only the floating player's name is checked against the program name.
      EXPECT_EQ(Of(player)->text(QAccessible::Name), ToQString(ProgramName()));
    }

    // The next line plays in the same window.
    ActionsOf(Of(main->List())->child(2))->doAction(QAccessibleActionInterface::pressAction());
    // A second address in the same strip shows the second play reused the window.
    ASSERT_TRUE(WaitUntil([&] { return StripOf(mode)->addresses.size() == 2; }, 10000));
    EXPECT_TRUE(StripOf(mode)->addresses.back().toString().endsWith(QStringLiteral("songid=102")));
    EXPECT_EQ(Of(player)->text(QAccessible::Description), QStringLiteral("title3"));
    program = nullptr;
    ProcessDeferredDeletes();
  }
}

TEST_F(AccessibilityTest, OnlyWindowsAPersonCanSeeAreReported) {
  MainWindow* main = OpenMain();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(program->Players().Windowed()));

  // A window made ahead: shown, but kept off the screen.
  std::unique_ptr<PlayerWindow> ahead(PlayerWindow::Create(testing::FakeStripFactory()));
  ASSERT_NE(ahead, nullptr);
  // The window counts as visible to Qt but is never put on screen, which is the case told apart
  // from a shown window.
  ahead->setAttribute(Qt::WA_DontShowOnScreen);
  ahead->show();
  QCoreApplication::processEvents();
  // It is visible here, so its absence below rests on being off screen, not on being hidden.
  ASSERT_TRUE(ahead->isVisible());

  const std::vector<QObject*> reported = ReportedWindows();
  EXPECT_NE(std::find(reported.begin(), reported.end(), main), reported.end());
  EXPECT_NE(std::find(reported.begin(), reported.end(), program->Players().Windowed()),
            reported.end());
  EXPECT_EQ(std::find(reported.begin(), reported.end(), ahead.get()), reported.end());
  EXPECT_TRUE(Of(ahead.get())->state().invisible);
  EXPECT_FALSE(Of(program->Players().Windowed())->state().invisible);
  QAccessibleInterface* app = Of(qApp);
  // indexOfChild agrees with the child list: -1 for the off-screen window, an index for the main
  // window.
  EXPECT_EQ(app->indexOfChild(Of(ahead.get())), -1);
  EXPECT_GE(app->indexOfChild(Of(main)), 0);

  // Taken out of hiding, it is a window like the others.
  ahead->hide();
  ahead->setAttribute(Qt::WA_DontShowOnScreen, false);
  ahead->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ahead.get()));
  const std::vector<QObject*> after = ReportedWindows();
  EXPECT_NE(std::find(after.begin(), after.end(), ahead.get()), after.end());
  EXPECT_FALSE(Of(ahead.get())->state().invisible);
}

TEST_F(AccessibilityTest, OnlyTheObjectWithTheKeyboardFocusReportsTheFocus) {
  MainWindow* main = OpenMainWithLines(2);
  ASSERT_NE(main, nullptr);
  // The player is opened and made active first, then the main window is activated again, so two
  // windows are open and only one is active.
  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));
  ASSERT_TRUE(QTest::qWaitForWindowActive(program->Players().Windowed()));
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  main->KeywordBox()->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return main->KeywordBox()->hasFocus(); }, 10000));

  std::vector<QString> focused;
  // The walk starts at the application, so every window's tree is covered and any second interface
  // that reports focus is counted.
  Walk(Of(qApp), [&](QAccessibleInterface* iface) {
    if (iface->state().focused) {
      focused.push_back(iface->text(QAccessible::Name) + QStringLiteral(" / ") +
                        QString::number(iface->role()));
    }
  });
  ASSERT_EQ(focused.size(), 1u) << focused.front().toStdString();
  // Entries read "name / role"; only the name part is compared with the keyword box's label text.
  EXPECT_EQ(focused.front().section(QStringLiteral(" / "), 0, 0), ToQString(SearchLabelText()));
}

}  // namespace
}  // namespace qingyou
