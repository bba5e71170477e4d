#include "app/program.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "app/accessibility/accessibility.h"
#include "app/searching/searchrunner.h"
#include "player/floatingplayerwindow.h"
#include "player/playerwindow.h"
#include "tests/app/apptestsupport.h"
#include "tests/app/searching/searchsite.h"
#include "tests/support/waituntil.h"
#include "text/codepage.h"

namespace qingyou {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::Drip;
using testing::FakeStrip;
using testing::kSearchLimitMs;
using testing::PageFor;
using testing::ProcessDeferredDeletes;
using testing::ResponseHead;
using testing::SearchSite;
using testing::ShellTest;
using testing::WaitUntil;

struct WindowCase {
  const char* name;
  WindowId id;
};

const WindowCase kPlayerWindows[] = {{"PlayerWindow", WindowId::Player},
                                     {"FloatingPlayerWindow", WindowId::FloatingPlayer}};

TEST_F(ShellTest, OpeningAnOpenWindowReusesIt) {
  ASSERT_NE(OpenMain(), nullptr);
  for (const WindowCase& c : kPlayerWindows) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testing::OpenWindow(*program, c.id));
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    const QWidget* first = testing::WindowOf(*program, c.id);
    ASSERT_TRUE(testing::OpenWindow(*program, c.id));
    EXPECT_EQ(testing::WindowOf(*program, c.id), first);
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), before);
  }
}

TEST_F(ShellTest, OpeningAMinimisedWindowRestoresItAndAnotherOneIsActivated) {
  MainWindow* main = OpenMain();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));
  PlayerWindow* player = program->Players().Windowed();
  ASSERT_TRUE(QTest::qWaitForWindowActive(player));

  player->showMinimized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(player->isMinimized());
  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));
  EXPECT_EQ(program->Players().Windowed(), player);
  EXPECT_FALSE(player->isMinimized());
  EXPECT_TRUE(player->isVisible());
  EXPECT_TRUE(QTest::qWaitForWindowActive(player));

  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));
  EXPECT_TRUE(QTest::qWaitForWindowActive(player));
  EXPECT_EQ(QApplication::activeWindow(), player);
}

TEST(ShellFailure, APlayerWindowWithoutAStripIsNotOpenedAndNothingChanges) {
  ProgramOptions options;
  options.makeStrip = testing::FailingStripFactory();
  options.warmUp = false;
  options.search = [](const Text&, ResultList&) {};
  Program program(options);
  ASSERT_TRUE(program.Windows().OpenMain());
  const int before = static_cast<int>(QApplication::topLevelWidgets().size());
  for (const WindowCase& c : kPlayerWindows) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(testing::OpenWindow(program, c.id));
    EXPECT_FALSE(testing::IsOpen(program, c.id));
  }
  EXPECT_FALSE(program.Players().SetStripAddress(DisplayMode::Windowed, "http://127.0.0.1:9/x"));
  EXPECT_FALSE(program.Players().SetStripAddress(DisplayMode::Floating, "http://127.0.0.1:9/x"));
  ProcessDeferredDeletes();
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), before);
  EXPECT_TRUE(testing::IsOpen(program, WindowId::Main));
}

TEST_F(ShellTest, StripAddressGoesToTheOpenWindowOfThatKindOnEverySet) {
  EXPECT_FALSE(program->Players().SetStripAddress(DisplayMode::Windowed, "http://127.0.0.1:9/a"));
  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));
  EXPECT_FALSE(program->Players().SetStripAddress(DisplayMode::Floating, "http://127.0.0.1:9/a"));

  auto* strip = static_cast<FakeStrip*>(program->Players().Windowed()->Strip());
  EXPECT_TRUE(strip->addresses.empty());
  const Text url = "http://127.0.0.1:9/player.swf?songtype=fc&songid=-1";
  EXPECT_TRUE(program->Players().SetStripAddress(DisplayMode::Windowed, url));
  EXPECT_TRUE(program->Players().SetStripAddress(DisplayMode::Windowed, url));
  ASSERT_EQ(strip->addresses.size(), 2u);
  EXPECT_EQ(strip->addresses[1].toString(),
            QStringLiteral("http://127.0.0.1:9/player.swf?songtype=fc&songid=-1"));
}

TEST_F(ShellTest, AReopenedPlayerStartsFromItsLayoutWithABlankStrip) {
  for (const WindowCase& c : kPlayerWindows) {
    SCOPED_TRACE(c.name);
    const DisplayMode mode =
        c.id == WindowId::Player ? DisplayMode::Windowed : DisplayMode::Floating;
    ASSERT_TRUE(program->Players().Open(mode));
    ASSERT_TRUE(program->Players().SetStripAddress(mode, "http://127.0.0.1:9/one"));
    QWidget* window = testing::WindowOf(*program, c.id);
    window->move(10, 10);
    const QPointer<QWidget> old(window);
    window->close();
    ProcessDeferredDeletes();
    ASSERT_TRUE(old.isNull());
    EXPECT_FALSE(testing::IsOpen(*program, c.id));

    ASSERT_TRUE(program->Players().Open(mode));
    BrowserStrip* strip = c.id == WindowId::Player ? program->Players().Windowed()->Strip()
                                                   : program->Players().Floating()->Strip();
    EXPECT_TRUE(strip->Address().isEmpty());
    EXPECT_NE(testing::WindowOf(*program, c.id)->pos(), QPoint(10, 10));
  }
}

TEST_F(ShellTest, OpeningRightAfterACloseMakesANewWindowNotTheOneOnItsWayOut) {
  for (const WindowCase& c : kPlayerWindows) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testing::OpenWindow(*program, c.id));
    const QPointer<QWidget> old(testing::WindowOf(*program, c.id));
    old->close();
    // The closed window still exists until the event loop deletes it.
    ASSERT_FALSE(old.isNull());
    EXPECT_FALSE(testing::IsOpen(*program, c.id));
    ASSERT_TRUE(testing::OpenWindow(*program, c.id));
    EXPECT_NE(testing::WindowOf(*program, c.id), old.data());
    EXPECT_TRUE(testing::WindowOf(*program, c.id)->isVisible());
    ProcessDeferredDeletes();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(testing::IsOpen(*program, c.id));
  }
}

// The event loop of Run ends when, and only when, the last of the program's
// windows has been destroyed.
TEST_F(ShellTest, ClosingTheMainWindowKeepsTheProgramRunningWhileAPlayerIsOpen) {
  ASSERT_NE(OpenMain(), nullptr);
  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));

  bool stillRunningWithoutMain = false;
  bool timedOut = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(99);
  });
  watchdog.start(10000);

  QTimer::singleShot(0, [&] { program->Main()->close(); });
  QTimer::singleShot(100, [&] {
    // The main window is gone, the loop still turns, the player is open.
    stillRunningWithoutMain =
        !testing::IsOpen(*program, WindowId::Main) && testing::IsOpen(*program, WindowId::Player);
    // A message box coming and going is not one of the program's windows.
    QMessageBox box;
    QTimer::singleShot(0, &box, &QMessageBox::accept);
    box.exec();
    QTimer::singleShot(100, [&] {
      if (testing::IsOpen(*program, WindowId::Player)) program->Players().Windowed()->close();
    });
  });

  const int code = program->Windows().Run();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(stillRunningWithoutMain);
  EXPECT_FALSE(program->Windows().AnyWindowOpen());
}

TEST_F(ShellTest, RunReturnsAtOnceWhenNoWindowIsOpen) {
  ASSERT_NE(OpenMain(), nullptr);
  program->Main()->close();
  ProcessDeferredDeletes();
  ASSERT_FALSE(program->Windows().AnyWindowOpen());
  // Would end a loop that Run wrongly entered; dies with the test otherwise.
  QTimer stray;
  stray.setSingleShot(true);
  QObject::connect(&stray, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  stray.start(0);
  EXPECT_EQ(program->Windows().Run(), 0);
}

// A program whose warm-up has nothing of an engine to start and whose strips
// are remembered as they are made, so that the player window the warm-up
// makes ahead is the window of the strip made last.
class SpareWindowTest : public ShellTest {
 protected:
  void SetUp() override { MakeShell(); }

  // A new program, in place of the one there was, with no strip made yet.
  void MakeShell() {
    program = nullptr;
    ProcessDeferredDeletes();
    strips.clear();
    ProgramOptions options = Options();
    options.makeStrip = [this](QWidget* parent) -> BrowserStrip* {
      auto* strip = new FakeStrip(parent);
      strips.push_back(strip);
      return strip;
    };
    options.warmUp = true;
    options.warmStep = [] { return false; };
    program = std::make_unique<Program>(options);
  }

  // Waits until `count` strips have been made; the window of the last one.
  QWidget* WaitForStrips(std::size_t count) {
    if (!testing::WaitUntil([&] { return strips.size() >= count; }, 10000)) return nullptr;
    return strips.back()->window();
  }

  std::vector<QPointer<FakeStrip>> strips;
};

TEST_F(SpareWindowTest, TheNextPlayerIsTheOneMadeAheadOffTheScreenWithABlankStrip) {
  InstallAccessibility();
  for (const WindowCase& c : kPlayerWindows) {
    SCOPED_TRACE(c.name);
    const DisplayMode mode =
        c.id == WindowId::Player ? DisplayMode::Windowed : DisplayMode::Floating;
    MakeShell();
    program->SetDisplayMode(mode);
    ASSERT_NE(OpenMain(), nullptr);
    // Nothing is made ahead before a player window (or a search) asks for it.
    EXPECT_FALSE(testing::WaitUntil([&] { return !strips.empty(); }, 1000));

    ASSERT_TRUE(program->Players().Open(mode));
    ASSERT_TRUE(program->Players().SetStripAddress(mode, "http://127.0.0.1:9/one"));
    ASSERT_EQ(strips.size(), 1u);
    const QPointer<QWidget> spare = WaitForStrips(2);
    ASSERT_FALSE(spare.isNull());
    EXPECT_NE(spare.data(), testing::WindowOf(*program, c.id));
    EXPECT_TRUE(spare->testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_FALSE(spare->windowHandle() != nullptr && spare->windowHandle()->isVisible());
    QAccessibleInterface* asSpare = QAccessible::queryAccessibleInterface(spare.data());
    ASSERT_NE(asSpare, nullptr);
    EXPECT_TRUE(asSpare->state().invisible);
    const QAccessible::Id spareId = QAccessible::uniqueId(asSpare);

    testing::WindowOf(*program, c.id)->close();
    ProcessDeferredDeletes();
    ASSERT_TRUE(program->Players().Open(mode));
    // The double-click made no window and no strip: it showed the spare.
    EXPECT_EQ(testing::WindowOf(*program, c.id), spare.data());
    EXPECT_EQ(strips.size(), 2u);
    EXPECT_FALSE(spare->testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(spare.data()));
    // A screen reader that was told of the spare as invisible keeps that for
    // its accessible object: the shown window has a new one.
    QAccessibleInterface* asPlayer = QAccessible::queryAccessibleInterface(spare.data());
    ASSERT_NE(asPlayer, nullptr);
    EXPECT_NE(QAccessible::uniqueId(asPlayer), spareId);
    EXPECT_FALSE(asPlayer->state().invisible);
    ASSERT_FALSE(strips[1].isNull());
    EXPECT_TRUE(strips[1]->Address().isEmpty());
    ASSERT_TRUE(program->Players().SetStripAddress(mode, "http://127.0.0.1:9/two"));
    EXPECT_EQ(strips[1]->addresses,
              std::vector<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/two"))});

    // The window shown makes the warm-up make the next one; it goes with
    // the program.
    const QPointer<QWidget> next = WaitForStrips(3);
    ASSERT_FALSE(next.isNull());
    EXPECT_NE(next.data(), spare.data());
    program = nullptr;
    ProcessDeferredDeletes();
    EXPECT_TRUE(next.isNull());
  }
}

TEST_F(SpareWindowTest, ASpareOfTheOtherModeIsNotShownAndIsReplacedByOneOfTheNewMode) {
  ASSERT_NE(OpenMain(), nullptr);
  ASSERT_TRUE(program->Players().Open(DisplayMode::Windowed));
  const QPointer<QWidget> windowedSpare = WaitForStrips(2);
  ASSERT_NE(qobject_cast<PlayerWindow*>(windowedSpare.data()), nullptr);

  // The link switched to floating while the windowed player played.
  program->SetDisplayMode(DisplayMode::Floating);
  ASSERT_TRUE(program->Players().Open(DisplayMode::Floating));
  EXPECT_EQ(strips.size(), 3u);
  EXPECT_NE(program->Players().Floating()->Strip(), strips[1].data());
  ASSERT_FALSE(windowedSpare.isNull());
  EXPECT_TRUE(windowedSpare->testAttribute(Qt::WA_DontShowOnScreen));

  const QPointer<QWidget> floatingSpare = WaitForStrips(4);
  EXPECT_NE(qobject_cast<FloatingPlayerWindow*>(floatingSpare.data()), nullptr);
  ProcessDeferredDeletes();
  EXPECT_TRUE(windowedSpare.isNull());
}

// A program searching a loopback site, with a warm-up whose engine steps a
// test counts.
class ShellWarmUpTest : public testing::SiteShellTest {};

// The engine warms up while the user reads the lines of a search: never at
// start, never for a search that listed nothing, one step per turn of the
// event loop once lines are in.
TEST_F(ShellWarmUpTest, TheEngineWarmsUpOnlyAfterASearchHasListedLines) {
  const SearchSite site(
      [](Connection& connection, const std::string& key, const std::string& origin) {
        if (key == "none") {
          const std::string page = PageFor(origin, key, 0);
          connection.Send(ResponseHead(page.size()) + page);
          return;
        }
        // Slow enough that a warm-up owed to the search before would have run
        // long before these lines are in.
        const std::string page = PageFor(origin, key, 2);
        (void)Drip(connection, ResponseHead(page.size()) + page, 10, 1s);
      });
  int steps = 0;
  int stepsWhenListed = -1;
  MainWindow* main = Open(site, [&] {
    ++steps;
    return steps < 3;
  });
  ASSERT_NE(main, nullptr);
  QObject::connect(program_->Searches(), &SearchRunner::filled, main,
                   [&] { stepsWhenListed = steps; });

  Click(*main, QStringLiteral("none"));
  ASSERT_TRUE(WaitForSearchEnd(*main));
  EXPECT_EQ(steps, 0) << "warmed at start or as a search ended without lines";
  Click(*main, QStringLiteral("some"));
  ASSERT_TRUE(WaitForSearchEnd(*main));
  EXPECT_EQ(stepsWhenListed, 0) << "warmed after a search that listed nothing";

  EXPECT_TRUE(WaitUntil([&] { return steps == 3; }, kSearchLimitMs));
  // The third step said none was left. A fourth would have been queued
  // before this marker.
  bool marker = false;
  QTimer::singleShot(0, main, [&marker] { marker = true; });
  ASSERT_TRUE(WaitUntil([&marker] { return marker; }, kSearchLimitMs));
  EXPECT_EQ(steps, 3);
}

}  // namespace
}  // namespace qingyou
