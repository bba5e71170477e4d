/*
 * Tests of the main window that the ShellTest fixture opens. They cover its first placement and
 * caption, the exact place, class and text of each named child, and the label and link colours
 * including the link's hover change. They also cover its fixed size and flags, that only a mouse
 * click on the button searches (with the keyword converted to GBK), the Tab order, Esc closing it
 * from any focus, right clicks on the link being ignored, and the XP-style look being in place
 * before the first show. Each test reads state through MainWindow accessors or findChild by object
 * name, and reads searches and program from the fixture.
 */
#include "app/windows/mainwindow.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/widgets/linklabel.h"
#include "app/widgets/resultlistview.h"
#include "tests/app/apptestsupport.h"
#include "text/codepage.h"
#include "ui/xpstyle.h"

namespace qingyou {
namespace {

using testing::CentredOnScreen;
using testing::ShellTest;

using MainWindowTest = ShellTest;

TEST_F(MainWindowTest, StartsAloneCentredWithItsCaptionLinkAndEmptyControls) {
  ASSERT_TRUE(program->Windows().OpenMain());
  MainWindow* window = program->Main();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(testing::IsOpen(*program, WindowId::Player));
  EXPECT_FALSE(testing::IsOpen(*program, WindowId::FloatingPlayer));
  EXPECT_EQ(testing::VisibleTopLevelCount(), 1);
  EXPECT_TRUE(window->isVisible());

  EXPECT_EQ(window->windowTitle(), QStringLiteral("青柚_歌曲   [窗口]"));
  // Caption() holds the GBK bytes of the same text that windowTitle holds as a QString, so the two
  // must change together.
  EXPECT_EQ(window->Caption(), Utf8ToGbk("青柚_歌曲   [窗口]"));
  EXPECT_EQ(window->Link()->text(), QStringLiteral("悬浮模式"));
  EXPECT_TRUE(window->KeywordBox()->text().isEmpty());
  EXPECT_EQ(window->List()->ItemCount(), 0);
  // With no lines, the current index is -1, meaning no line is current.
  EXPECT_EQ(window->List()->CurrentIndex(), -1);
  EXPECT_EQ(program->Mode(), DisplayMode::Windowed);

  // The outer size holds whatever frame the platform adds (the offscreen
  // platform pretends a thin one).
  EXPECT_EQ(window->frameGeometry().size(), QSize(192, 355));
  // Centring is checked against the outer frame size, so the window is placed by its frame and not
  // by its client area.
  EXPECT_EQ(window->frameGeometry().topLeft(), CentredOnScreen(QSize(192, 355)));
}

// One expected child: the object name to find it by, the class name as metaObject reports it
// (namespaced for the program's own widgets), its geometry relative to the window, and its visible
// text.
struct ControlCase {
  const char* name;
  const char* className;
  QRect place;
  QString text;
};

TEST_F(MainWindowTest, EveryControlSitsAtItsPlaceWithItsText) {
  MainWindow* window = OpenMain();
  ASSERT_NE(window, nullptr);
  const ControlCase controls[] = {
      {"标签2", "QLabel", {20, 307, 140, 16}, QStringLiteral("邮箱：q@example.com")},
      {"超级链接框1", "qingyou::LinkLabel", {45, 3, 52, 16}, QStringLiteral("悬浮模式")},
      {"标签1", "QLabel", {9, 2, 39, 16}, QStringLiteral("搜索：")},
      {"编辑框1", "QLineEdit", {8, 21, 88, 20}, QString()},
      {"按钮1", "QPushButton", {104, 6, 80, 32}, QStringLiteral("搜索")},
      {"列表框1", "qingyou::ResultListView", {3, 42, 181, 264}, QString()},
  };
  for (const ControlCase& control : controls) {
    SCOPED_TRACE(control.name);
    // The lookup is by object name, so renaming a widget's objectName breaks this test even when
    // its layout is unchanged.
    auto* widget = window->findChild<QWidget*>(QString::fromUtf8(control.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), window);
    EXPECT_STREQ(widget->metaObject()->className(), control.className);
    EXPECT_EQ(widget->geometry(), control.place);
    EXPECT_TRUE(widget->isVisible());
    QString text;
    // At most one of these casts succeeds per widget; for the list view none does, so its text
    // stays empty and matches the empty QString in its case.
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
    EXPECT_EQ(text, control.text);
  }
  // The contact address stays inside its label.
  auto* label2 = window->findChild<QLabel*>(QStringLiteral("标签2"));
  // The 140 is the label's width from its case above, so the measured text must fit within the
  // label's geometry.
  EXPECT_LE(label2->fontMetrics().horizontalAdvance(label2->text()), 140);
}

TEST_F(MainWindowTest, LabelsAndLinkDrawInTheirColoursAndTheLinkLightensUnderThePointer) {
  MainWindow* window = OpenMain();
  ASSERT_NE(window, nullptr);
  for (const char* name : {"标签1", "标签2"}) {
    auto* label = window->findChild<QLabel*>(QString::fromUtf8(name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(128, 128, 255)) << name;
  }
  LinkLabel* link = window->Link();
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(link->focusPolicy(), Qt::NoFocus);

  const QPointF inside(5, 5);
  // The enter event is sent straight to the link instead of moving a pointer, which tests the
  // link's own Enter and Leave handling; the point (5,5) is mapped into window and global
  // coordinates.
  QEnterEvent enter(inside, link->mapTo(window, inside), link->mapToGlobal(inside));
  QApplication::sendEvent(link, &enter);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(49, 106, 197));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  // Leave must restore the normal colour, not just stop the hover colour.
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(MainWindowTest, CannotBeResizedMinimisedOrMaximised) {
  MainWindow* window = OpenMain();
  ASSERT_NE(window, nullptr);
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());

  window->resize(300, 400);
  // The resize request is ignored, and the frame stays at 192 by 355.
  EXPECT_EQ(window->frameGeometry().size(), QSize(192, 355));
}

TEST_F(MainWindowTest, OnlyTheButtonSearchesAndItGetsTheKeywordAsGbk) {
  MainWindow* window = OpenMain();
  ASSERT_NE(window, nullptr);
  QLineEdit* edit = window->KeywordBox();
  edit->setFocus();
  // Chinese arrives the way an input method commits it, the rest as keys.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("月亮"));
  // A QInputMethodEvent delivers the Chinese text without needing a keyboard layout that types it;
  // keyClicks then appends the ASCII part.
  QApplication::sendEvent(edit, &commit);
  QTest::keyClicks(edit, QStringLiteral(" x"));
  ASSERT_EQ(edit->text(), QStringLiteral("月亮 x"));

  // Enter in the box, and Enter or Return on the focused button, start nothing.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(edit, key);
    window->SearchButton()->setFocus();
    QTest::keyClick(window->SearchButton(), key);
    edit->setFocus();
  }
  // None of the four Return or Enter presses, in the box or on the button, reached the search.
  EXPECT_TRUE(searches.empty());
  EXPECT_FALSE(window->SearchButton()->isDefault());

  QTest::mouseClick(window->SearchButton(), Qt::LeftButton);
  // Only the mouse click searches; each search appends its keyword bytes to searches.
  ASSERT_EQ(searches.size(), 1u);
  // 月亮 in GBK, then the space and the x exactly as typed.
  EXPECT_EQ(searches[0].str(), std::string("\xd4\xc2\xc1\xc1 x"));

  // An empty box still searches, with the empty keyword.
  edit->clear();
  QTest::mouseClick(window->SearchButton(), Qt::LeftButton);
  ASSERT_EQ(searches.size(), 2u);
  // The empty keyword is still passed on as a search, not filtered out.
  EXPECT_TRUE(searches[1].empty());
}

TEST_F(MainWindowTest, TabMovesBetweenTheKeywordBoxAndTheButtonOnly) {
  MainWindow* window = OpenMain();
  ASSERT_NE(window, nullptr);
  QLineEdit* edit = window->KeywordBox();
  QPushButton* button = window->SearchButton();
  edit->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), edit);

  const struct {
    Qt::Key key;
    QWidget* expected;
  } steps[] = {{Qt::Key_Tab, button},
               {Qt::Key_Tab, edit},
               {Qt::Key_Backtab, button},
               {Qt::Key_Backtab, edit},
               {Qt::Key_Tab, button}};
  // The steps alternate between the box and the button, so the list and the link, which has
  // NoFocus, are never Tab stops.
  for (const auto& step : steps) {
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_EQ(QApplication::focusWidget(), step.expected)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("none"));
  }
  // Clicking the list gives it the focus; Tab goes on from there to a tab stop.
  window->List()->AddItem("1     a", 1, "a");
  // The click at (5,5) in the viewport lands on the only line and gives the list the focus.
  QTest::mouseClick(window->List()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(QApplication::focusWidget(), window->List());
  QTest::keyClick(window->List(), Qt::Key_Tab);
  // Either stop is accepted, because which one follows the list is not fixed here.
  EXPECT_TRUE(QApplication::focusWidget() == edit || QApplication::focusWidget() == button);
}

TEST_F(MainWindowTest, EscClosesItWhereverTheFocusIs) {
  const char* focusOn[] = {"编辑框1", "按钮1", "列表框1"};
  // A fresh window is opened on each pass, because Esc destroys the one before.
  for (const char* name : focusOn) {
    SCOPED_TRACE(name);
    MainWindow* window = OpenMain();
    ASSERT_NE(window, nullptr);
    const QPointer<MainWindow> alive(window);
    auto* target = window->findChild<QWidget*>(QString::fromUtf8(name));
    ASSERT_NE(target, nullptr);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    // The deferred deletions run here, so a null QPointer shows the window was deleted and not
    // merely hidden.
    testing::ProcessDeferredDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(testing::IsOpen(*program, WindowId::Main));
  }
}

TEST_F(MainWindowTest, RightButtonOnTheLinkChangesNothing) {
  MainWindow* window = OpenMain();
  ASSERT_NE(window, nullptr);
  QTest::mousePress(window->Link(), Qt::RightButton);
  QTest::mouseRelease(window->Link(), Qt::RightButton);
  // A left press on the link switches the mode and shows a modal message; a right press and
  // release must do neither.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(program->Mode(), DisplayMode::Windowed);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("青柚_歌曲   [窗口]"));
  EXPECT_EQ(window->Link()->text(), QStringLiteral("悬浮模式"));
}

// Records whether the XP-style look was on when the main window first showed.
class FirstShowSpy : public QObject {
 public:
  // Set on the first Show of a MainWindow only, so later shows cannot overwrite styledWhenShown.
  bool shown = false;
  bool styledWhenShown = false;

 protected:
  // The filter is installed on qApp, so it sees events of every object; it always returns false,
  // so no event is stopped.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<MainWindow*>(watched);
    if (event->type() == QEvent::Show && !shown && window != nullptr) {
      shown = true;
      // Scheme 3's frame colour on the search button's left edge, as the
      // button would be drawn at that moment.
      const QImage image = window->SearchButton()->grab().toImage();
      // grab renders the button as it looks at that moment; the pixel at the middle of its left
      // edge is compared with the frame colour.
      styledWhenShown = image.pixelColor(0, image.height() / 2) == QColor(198, 197, 215);
    }
    return false;
  }
};

TEST_F(MainWindowTest, TheXpStyleLookIsOnBeforeTheWindowFirstShows) {
  // ApplyXpStyle(0) must return false as a precondition before the spy watches the window open.
  ASSERT_FALSE(ApplyXpStyle(0));
  FirstShowSpy spy;
  qApp->installEventFilter(&spy);
  MainWindow* window = OpenMain();
  // The filter is removed right after OpenMain, so only that opening is observed.
  qApp->removeEventFilter(&spy);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(spy.shown);
  EXPECT_TRUE(spy.styledWhenShown);

  // Scheme 3's frame colour on the search button's left edge.
  const QImage image = window->SearchButton()->grab().toImage();
  // The same colour is checked after opening, so the look also stays on after the first show.
  EXPECT_EQ(image.pixelColor(0, image.height() / 2), QColor(198, 197, 215));
}

}  // namespace
}  // namespace qingyou
