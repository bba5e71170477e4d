#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/program.h"
#include "playback/displaymode.h"
#include "player/strip/browserstrip.h"
#include "player/stripfactory.h"
#include "search/resultlist.h"
#include "tests/support/modalbox.h"
#include "text/text.h"
#include "text/textops.h"
#include "ui/windowid.h"

namespace qingyou::testing {

// A browser strip without a web engine: remembers each address it is given.
class FakeStrip final : public BrowserStrip {
 public:
  using BrowserStrip::BrowserStrip;
  void SetAddress(const QUrl& url) override { addresses.push_back(url); }
  [[nodiscard]] QUrl Address() const override {
    return addresses.empty() ? QUrl() : addresses.back();
  }
  [[nodiscard]] bool RecentlyAudible() const override { return audible; }
  [[nodiscard]] int LoadsStarted() const override { return static_cast<int>(addresses.size()); }
  [[nodiscard]] int LoadsFinished() const override { return 0; }
  // Scripts are remembered; `isolated` answers them, when set, with what it
  // says as the script is run. The answer comes from the event loop, or,
  // while `holdAnswers` is set, when ReleaseAnswers lets it go.
  void RunIsolated(const QString& script, std::function<void(const QVariant&)> done) override {
    scripts.push_back(script);
    const QVariant value = isolated ? isolated(script) : QVariant();
    auto answer = [value, done = std::move(done)] {
      if (done) done(value);
    };
    if (holdAnswers) {
      held.push_back(std::move(answer));
    } else {
      QTimer::singleShot(0, this, std::move(answer));
    }
  }
  // The first `count` answers held (all of them by default), in the order
  // they were asked for, from the event loop.
  void ReleaseAnswers(std::size_t count = SIZE_MAX) {
    const std::size_t n = std::min(count, held.size());
    for (std::size_t i = 0; i < n; ++i) QTimer::singleShot(0, this, std::move(held[i]));
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
  }

  std::vector<QUrl> addresses;
  std::vector<QString> scripts;
  std::function<QVariant(const QString& script)> isolated;
  bool audible = false;
  bool holdAnswers = false;
  std::vector<std::function<void()>> held;
};

inline StripFactory FakeStripFactory() {
  return [](QWidget* parent) -> BrowserStrip* { return new FakeStrip(parent); };
}

inline StripFactory FailingStripFactory() {
  return [](QWidget* /*parent*/) -> BrowserStrip* { return nullptr; };
}

// Adds lines "1     title1", "2     title2", ... with values 100, 101, ...
// to an empty `list`; whether each line got its index (0, 1, ...).
inline bool AddNumberedLines(ResultList& list, int count) {
  for (int i = 0; i < count; ++i) {
    const Text number = IntToText(i + 1);
    if (list.AddItem(TextConcat(number, "     title", number), 100 + i,
                     TextConcat("title", number)) != i)
      return false;
  }
  return true;
}

// The program's window `id`, wherever it lives: the main window is the
// shell's, the player windows are the player's.
inline bool OpenWindow(Program& program, WindowId id) {
  if (id == WindowId::Main) return program.Windows().OpenMain();
  return program.Players().Open(id == WindowId::Player ? DisplayMode::Windowed
                                                       : DisplayMode::Floating);
}

// The open window `id`; nullptr when it is closed.
inline ShellWindow* WindowOf(Program& program, WindowId id) {
  if (id == WindowId::Main) return program.Main();
  return program.Players().Window(id == WindowId::Player ? DisplayMode::Windowed
                                                         : DisplayMode::Floating);
}

inline bool IsOpen(Program& program, WindowId id) {
  return testing::WindowOf(program, id) != nullptr;
}

// Runs the deleteLater() of closed windows now.
inline void ProcessDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// A program on stand-in strips whose search only records the keywords it was
// given.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { program = std::make_unique<Program>(Options()); }

  void TearDown() override {
    program.reset();
    ProcessDeferredDeletes();
  }

  [[nodiscard]] ProgramOptions Options() {
    ProgramOptions options;
    options.site = SongSite{Text("http://127.0.0.1:9")};
    options.makeStrip = FakeStripFactory();
    // Stand-in strips and no engine to warm up.
    options.warmUp = false;
    options.search = [this](const Text& keyword, ResultList& /*list*/) {
      searches.push_back(keyword);
    };
    return options;
  }

  // The open main window; fails the test when it cannot be opened.
  MainWindow* OpenMain() {
    EXPECT_TRUE(program->Windows().OpenMain());
    MainWindow* window = program->Main();
    if (window != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return window;
  }

  std::unique_ptr<Program> program;
  std::vector<Text> searches;
};

// Top-level widgets on screen, message boxes and all.
inline int VisibleTopLevelCount() {
  int count = 0;
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) ++count;
  }
  return count;
}

inline QRect ScreenGeometry() {
  return QGuiApplication::primaryScreen()->geometry();
}

// Where a window of `outer` size lands when centred on the screen.
inline QPoint CentredOnScreen(QSize outer) {
  const QRect screen = ScreenGeometry();
  return {screen.x() + (screen.width() - outer.width()) / 2,
          screen.y() + (screen.height() - outer.height()) / 2};
}

}  // namespace qingyou::testing
