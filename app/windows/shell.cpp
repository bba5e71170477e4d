#include "app/windows/shell.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <new>

#include "app/widgets/resultlistview.h"
#include "app/windows/toggledisplaymode.h"
#include "playback/onresultdoubleclicked.h"
#include "player/floatingplayerwindow.h"
#include "player/playerwindow.h"
#include "search/onsearchclicked.h"
#include "ui/gbk.h"
#include "ui/xpstyle.h"

namespace qingyou {

namespace {

// Long enough for the filled list to paint before the engine takes the
// thread for a moment.
constexpr int kWarmAfterFillMs = 100;
// Past the new window's first sound: making a spare meanwhile would hold up
// the song's start, which runs on the same thread.
constexpr int kWarmAfterPlayerMs = 500;

std::size_t Slot(WindowId id) {
  return static_cast<std::size_t>(id);
}

}  // namespace

Shell::Shell(ShellOptions options) : options_(std::move(options)) {
  if (!options_.makeStrip) {
    options_.makeStrip = [this](QWidget* parent) { return engine_.Create(parent); };
  }
  if (!options_.warmStrip) options_.warmStrip = [this] { return engine_.WarmStep(); };
  if (options_.warmUp) {
    WarmUp::Parts parts;
    parts.engineStep = options_.warmStrip;
    parts.makeWindow = [this](WindowId id) { return MakeWindow(id); };
    parts.nextWindow = [this] { return PlayerWindowId(displayMode_); };
    parts.wanted = [this] { return !closingAll_ && AnyWindowOpen(); };
    warmUp_ = std::make_unique<WarmUp>(std::move(parts), options_.spareWindow);
  }
  if (!options_.search) {
    searches_ = std::make_unique<SearchRunner>(
        [site = options_.site](const Text& keyword, ResultList& list, FetchCancel& cancel) {
          FetchOptions fetch;
          fetch.cancel = &cancel;
          OnSearchClicked(keyword, list, site, fetch);
        });
    connect(searches_.get(), &SearchRunner::busyChanged, this, [this](bool busy) {
      if (MainWindow* main = Main()) main->ShowBusy(busy);
    });
    // While the user reads the lines, the engine gets ready for the
    // double-click. The list paints first.
    connect(searches_.get(), &SearchRunner::filled, this, [this] {
      if (Main() == nullptr) return;
      Main()->AnnounceSearchResult();
      if (Main()->List()->ItemCount() > 0) WarmUpAfter(kWarmAfterFillMs);
    });
    options_.search = [runner = searches_.get()](const Text& keyword, ResultList& list) {
      runner->Start(keyword, list);
    };
  }
  // The program ends by its own rule (Forget), not when the last visible
  // window closes: a closing message box must not end it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

Shell::~Shell() {
  // Its lines would go to a list that is about to go; the runner itself
  // waits for its threads when it goes, after the windows.
  if (searches_) searches_->Cancel();
  closingAll_ = true;
  for (ShellWindow* window : windows_) delete window;
  // The spare window, then (last, as a member) the engine.
  warmUp_.reset();
}

void Shell::WarmUpAfter(int delayMs) {
  if (warmUp_) warmUp_->After(delayMs);
}

bool Shell::AnyWindowOpen() const {
  for (const ShellWindow* window : windows_) {
    if (window != nullptr) return true;
  }
  return false;
}

ShellWindow* Shell::Window(WindowId id) const {
  return windows_[Slot(id)];
}

MainWindow* Shell::Main() const {
  return static_cast<MainWindow*>(Window(WindowId::Main));
}

PlayerWindow* Shell::Player() const {
  return static_cast<PlayerWindow*>(Window(WindowId::Player));
}

FloatingPlayerWindow* Shell::FloatingPlayer() const {
  return static_cast<FloatingPlayerWindow*>(Window(WindowId::FloatingPlayer));
}

ShellWindow* Shell::Create(WindowId id) {
  if (warmUp_) {
    if (ShellWindow* spare = warmUp_->Take(id)) return spare;
  }
  return MakeWindow(id);
}

ShellWindow* Shell::MakeWindow(WindowId id) {
  try {
    switch (id) {
      case WindowId::Main:
        return new MainWindow(
            displayMode_, options_.search,
            [this](const ResultList& list) {
              OnResultDoubleClicked(list, displayMode_, *this, options_.site);
              NamePlayer(list.CurrentIndex());
              if (played_) played_(list.CurrentIndex());
            },
            [this] {
              ToggleDisplayMode(displayMode_, [this](DisplayMode mode) { SetDisplayMode(mode); });
            });
      case WindowId::Player:
        return PlayerWindow::Create(options_.makeStrip);
      case WindowId::FloatingPlayer:
        return FloatingPlayerWindow::Create(options_.makeStrip);
    }
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

bool Shell::OpenWindow(WindowId id) {
  if (ShellWindow* open = Window(id)) {
    if (open->isMinimized()) open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
    open->ShowActivated();
    return true;
  }

  ShellWindow* window = Create(id);
  if (window == nullptr) return false;
  windows_[Slot(id)] = window;
  connect(window, &ShellWindow::closed, this, [this, id, window] { Forget(id, window); });
  connect(window, &QObject::destroyed, this, [this, id, window] { Forget(id, window); });

  // The main window's created event: all controls exist, nothing is shown.
  if (id == WindowId::Main) ApplyXpStyle(kProgramXpScheme);

  window->ShowActivated();
  return true;
}

void Shell::Forget(WindowId id, const ShellWindow* window) {
  // A window already closed, or one that replaced it, is not this one.
  if (windows_[Slot(id)] != window) return;
  windows_[Slot(id)] = nullptr;
  // Nobody is left to read the lines of a search still running.
  if (id == WindowId::Main && searches_) searches_->Cancel();
  if (closingAll_ || !loopRunning_ || AnyWindowOpen()) return;
  QCoreApplication::exit(0);
}

int Shell::Run() {
  if (!AnyWindowOpen()) return 0;
  loopRunning_ = true;
  const int code = QApplication::exec();
  loopRunning_ = false;
  return code;
}

void Shell::SetDisplayMode(DisplayMode mode) {
  displayMode_ = mode;
  // The information box before it keeps every window from input, but not
  // from the window manager's hands: the main window may have gone.
  if (MainWindow* main = Main()) main->ShowDisplayMode(mode);
}

bool Shell::Open(DisplayMode mode) {
  const bool wasOpen = IsOpen(PlayerWindowId(mode));
  if (!OpenWindow(PlayerWindowId(mode))) return false;
  // The new window took the spare; the next one gets its own once this
  // one's song plays.
  if (!wasOpen) WarmUpAfter(kWarmAfterPlayerMs);
  return true;
}

void Shell::NamePlayer(int line) {
  const MainWindow* main = Main();
  ShellWindow* player = Window(PlayerWindowId(displayMode_));
  if (main == nullptr || player == nullptr || line < 0) return;
  const QString title = main->List()->ItemTitle(line);
  player->setAccessibleDescription(title);
  if (BrowserStrip* strip = Strip(PlayerWindowId(displayMode_))) strip->setAccessibleName(title);
}

BrowserStrip* Shell::Strip(WindowId id) const {
  if (id == WindowId::Player) return Player() != nullptr ? Player()->Strip() : nullptr;
  if (id == WindowId::FloatingPlayer) {
    return FloatingPlayer() != nullptr ? FloatingPlayer()->Strip() : nullptr;
  }
  return nullptr;
}

bool Shell::SetStripAddress(DisplayMode mode, const Text& url) {
  BrowserStrip* strip = Strip(PlayerWindowId(mode));
  if (strip == nullptr) return false;
  strip->SetAddress(QUrl(ToQString(url)));
  return true;
}

}  // namespace qingyou
