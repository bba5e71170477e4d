#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "app/playing/currentsong.h"
#include "app/windows/mainwindow.h"
#include "app/windows/shell.h"
#include "player/localplayer.h"
#include "search/songsite.h"

namespace qingyou {

class SearchRunner;

struct ProgramOptions {
  SongSite site = DefaultSongSite();
  // Empty: the player's StripEngine, the web engine loaded on first use.
  StripFactory makeStrip;
  // Empty: OnSearchClicked against `site`, run on a worker thread (see
  // Searches), with the busy cursor over the main window while it runs.
  MainWindow::SearchHandler search;
  // The warm-up: after the default search has put lines in the list, and a
  // while after a player window opened. Off: neither the engine nor a spare
  // window is made ahead.
  bool warmUp = true;
  // One step of warming the engine up; true while another is left. Empty:
  // the player's StripEngine's.
  std::function<bool()> warmStep;
  // Whether the warm-up ends by making the next player window ahead, in the
  // display mode of then and off the screen, so that the double-click only
  // shows it.
  bool spareWindow = true;
};

// The program's parts and how they meet: the player, the windows and their
// quit rule, the search runner, the display mode and what plays.
class Program final : public QObject {
 public:
  explicit Program(ProgramOptions options = {});
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  [[nodiscard]] Shell& Windows() { return shell_; }
  [[nodiscard]] MainWindow* Main() const { return shell_.Main(); }
  [[nodiscard]] LocalPlayer& Players() { return player_; }
  [[nodiscard]] const CurrentSong& Song() const { return song_; }

  // The runner of the default search; nullptr when ProgramOptions::search
  // was given. Closing the main window cancels its search.
  [[nodiscard]] SearchRunner* Searches() const { return searches_.get(); }

  // The display mode of this run: Windowed at start, switched by the mode
  // link's press (ToggleDisplayMode), which is the only caller of
  // SetDisplayMode in the program; the main window shows it.
  [[nodiscard]] DisplayMode Mode() const { return mode_; }
  void SetDisplayMode(DisplayMode mode);

  // `played` is called after each double-click on a line (or what does the
  // same) has been handled, with the list's current line; empty: nothing is.
  void SetPlayListener(std::function<void(int line)> played) { played_ = std::move(played); }

 private:
  [[nodiscard]] MainWindow* MakeMain();
  void PlayCurrentLine(const ResultList& list);

  ProgramOptions options_;
  DisplayMode mode_ = DisplayMode::Windowed;
  // Before the windows, so that it goes after them.
  LocalPlayer player_;
  CurrentSong song_;
  std::unique_ptr<SearchRunner> searches_;
  Shell shell_;
  std::function<void(int line)> played_;
};

// The program from start to end: the windowing platform, the application,
// the fatal error box; the fatal error with the launcher's reason, before
// anything else, when it refused the site (QINGYOU_SITE_REFUSED set, taken
// out of the environment; a fixed text when the reason is empty or
// unreadable); the main window (or the fatal error "载入启动窗口失败" when it
// cannot be made), then the event loop until the last window has gone.
// `started`, when given, runs once the main window is open; only measuring
// tools pass one, and tools and tests pass `options` (another site). Returns
// the process's exit code.
int RunProgram(int& argc, char** argv, const std::function<void(Program&)>& started = {},
               ProgramOptions options = {});

}  // namespace qingyou
