#pragma once

#include <QObject>
#include <functional>

#include "app/windows/mainwindow.h"

namespace qingyou {

class Player;

// The program's windows and the rule that ends it: the main window, opened
// on demand and destroyed when closed, and the player's windows, which the
// player owns. A window counts as closed from the moment it accepts a close
// request. Once the event loop runs, the closing of the last window, main
// or player, ends it; windows of other kinds (message boxes) do not count.
class Shell final : public QObject {
 public:
  // `player` must outlive the shell. `makeMain` makes a new hidden main
  // window; nullptr when it cannot.
  Shell(Player& player, std::function<MainWindow*()> makeMain);
  // Closes the main window, if open, without ending any event loop.
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // An open main window is restored when minimised, raised and activated.
  // A closed one is made hidden from its layout, centred, given its created
  // event (the XP-style look), shown and activated. False, with nothing
  // changed, when it cannot be made.
  bool OpenMain();
  // The open main window; nullptr when it is closed.
  [[nodiscard]] MainWindow* Main() const { return main_; }
  // Whether the main window or a player window is open.
  [[nodiscard]] bool AnyWindowOpen() const;

  // Runs the event loop until the last window has closed; returns at once
  // with 0 when no window is open. The loop's exit code.
  int Run();

  // `closed` is called when the main window has closed; empty: nothing is.
  void SetMainClosedListener(std::function<void()> closed) { mainClosed_ = std::move(closed); }

 private:
  void ForgetMain(const MainWindow* window);
  // Ends the loop when it runs and no window is left.
  void EndWhenNoneLeft();

  Player& player_;
  std::function<MainWindow*()> makeMain_;
  std::function<void()> mainClosed_;
  MainWindow* main_ = nullptr;
  bool loopRunning_ = false;
  bool closing_ = false;
};

}  // namespace qingyou
