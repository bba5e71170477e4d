#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "app/searching/searchrunner.h"
#include "app/windows/mainwindow.h"
#include "playback/playerwindows.h"
#include "player/strip/stripengine.h"
#include "player/stripfactory.h"
#include "player/warmup.h"
#include "search/songsite.h"
#include "ui/windowid.h"

namespace qingyou {

class FloatingPlayerWindow;
class PlayerWindow;
class ShellWindow;
class BrowserStrip;

struct ShellOptions {
  SongSite site = DefaultSongSite();
  // Empty: the shell's StripEngine, the web engine loaded on first use.
  StripFactory makeStrip;
  // Empty: OnSearchClicked against `site`, run on a worker thread (see
  // Searches), with the busy cursor over the main window while it runs.
  MainWindow::SearchHandler search;
  // The warm-up (see WarmUp): after the default search has put lines in the
  // list, and a while after a player window opened. Off: neither the engine
  // nor a spare window is made ahead.
  bool warmUp = true;
  // One step of warming the engine up; true while another is left.
  // Empty: the shell's StripEngine's.
  std::function<bool()> warmStrip;
  // Whether the warm-up ends by making the next player window ahead, in the
  // display mode of then and off the screen, so that the double-click only
  // shows it.
  bool spareWindow = true;
};

// The program's windows: at most one of each, opened on demand, destroyed
// when closed. A window counts as closed from the moment it accepts a close
// request, so opening it again at once makes a new one instead of showing
// the one on its way out. Once the event loop runs, the closing of the last
// of them ends it; windows of other kinds (message boxes) do not count.
class Shell final : public QObject, public PlayerWindows {
 public:
  explicit Shell(ShellOptions options = {});
  // Closes the windows still open without ending any event loop.
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // An open window is restored when minimised, raised and activated. A
  // closed one is made hidden from its layout, centred, given its created
  // event (the main window turns on the XP-style look), shown and activated.
  // False, with nothing changed, when the window cannot be made.
  bool OpenWindow(WindowId id);

  // The open window `id`; nullptr when it is closed.
  [[nodiscard]] ShellWindow* Window(WindowId id) const;
  [[nodiscard]] bool IsOpen(WindowId id) const { return Window(id) != nullptr; }
  [[nodiscard]] bool AnyWindowOpen() const;
  [[nodiscard]] MainWindow* Main() const;
  [[nodiscard]] PlayerWindow* Player() const;
  [[nodiscard]] FloatingPlayerWindow* FloatingPlayer() const;

  // Runs the event loop until the last window has been destroyed; returns
  // at once with 0 when no window is open. The loop's exit code.
  int Run();

  // The runner of the default search; nullptr when ShellOptions::search was
  // given. Closing the main window cancels its search.
  [[nodiscard]] SearchRunner* Searches() const { return searches_.get(); }

  // The display mode of this run: Windowed at start, switched by the mode
  // link's press (ToggleDisplayMode), which is the only caller of
  // SetDisplayMode in the program; the main window shows it.
  [[nodiscard]] DisplayMode Mode() const { return displayMode_; }
  void SetDisplayMode(DisplayMode mode);

  // The strip of the open player window `id`; nullptr when it is closed or
  // `id` is the main window.
  [[nodiscard]] BrowserStrip* Strip(WindowId id) const;

  // `played` is called after each double-click on a line (or what does the
  // same) has been handled, with that line; empty: nothing is.
  void SetPlayListener(std::function<void(int line)> played) { played_ = std::move(played); }

  bool Open(DisplayMode mode) override;
  bool SetStripAddress(DisplayMode mode, const Text& url) override;

 private:
  // The warm-up's spare player window when it is `id`, else MakeWindow.
  [[nodiscard]] ShellWindow* Create(WindowId id);
  // A new hidden window; nullptr when it cannot be made.
  [[nodiscard]] ShellWindow* MakeWindow(WindowId id);
  void Forget(WindowId id, const ShellWindow* window);

  void WarmUpAfter(int delayMs);
  // Tells assistive technology which song the player window of the current
  // mode plays: line `line` of the main window's list, without its number.
  void NamePlayer(int line);

  // Declared first, so that it goes last: after every window and strip.
  StripEngine engine_;
  ShellOptions options_;
  std::unique_ptr<SearchRunner> searches_;
  std::array<ShellWindow*, 3> windows_{};
  DisplayMode displayMode_ = DisplayMode::Windowed;
  // Null when ShellOptions::warmUp is off.
  std::unique_ptr<WarmUp> warmUp_;
  std::function<void(int line)> played_;
  bool loopRunning_ = false;
  bool closingAll_ = false;
};

}  // namespace qingyou
