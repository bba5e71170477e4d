#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "app/windows/shell.h"
#include "playback/displaymode.h"
#include "player/strip/browserstrip.h"
#include "player/stripfactory.h"
#include "search/resultlist.h"
#include "tests/support/modalbox.h"
#include "text/text.h"
#include "text/textops.h"

namespace qingyou::testing {

// A browser strip without a web engine: remembers each address it is given.
class FakeStrip final : public BrowserStrip {
 public:
  using BrowserStrip::BrowserStrip;
  void SetAddress(const QUrl& url) override { addresses.push_back(url); }
  [[nodiscard]] QUrl Address() const override {
    return addresses.empty() ? QUrl() : addresses.back();
  }
  [[nodiscard]] bool RecentlyAudible() const override { return false; }
  [[nodiscard]] int LoadsStarted() const override { return static_cast<int>(addresses.size()); }
  [[nodiscard]] int LoadsFinished() const override { return 0; }
  // Scripts are remembered; `isolated` answers them, when set.
  void RunIsolated(const QString& script, std::function<void(const QVariant&)> done) override {
    scripts.push_back(script);
    const QVariant value = isolated ? isolated(script) : QVariant();
    QTimer::singleShot(0, this, [value, done = std::move(done)] {
      if (done) done(value);
    });
  }

  std::vector<QUrl> addresses;
  std::vector<QString> scripts;
  std::function<QVariant(const QString& script)> isolated;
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
    if (list.AddItem(TextConcat(number, "     title", number), 100 + i) != i) return false;
  }
  return true;
}

// Runs the deleteLater() of closed windows now.
inline void ProcessDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// A shell on stand-in strips whose search only records the keywords it was
// given.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { shell = std::make_unique<Shell>(Options()); }

  void TearDown() override {
    shell.reset();
    ProcessDeferredDeletes();
  }

  [[nodiscard]] ShellOptions Options() {
    ShellOptions options;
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
    EXPECT_TRUE(shell->OpenWindow(WindowId::Main));
    MainWindow* window = shell->Main();
    if (window != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return window;
  }

  std::unique_ptr<Shell> shell;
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
