#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "ui/windowid.h"

namespace qingyou {

class ShellWindow;

// The engine warm-up and the spare player window, with one owner. While the
// user reads a search's lines, and again a while after a player window
// opened, it starts the web engine one step per turn of the event loop (so
// the windows keep answering), then makes the player window the next
// double-click opens, in full and off the screen, so that the double-click
// only shows it. One spare window at most: one of the other mode is replaced
// at the next warm-up. A spare nobody took within `spareLifetimeMs` is
// deleted, and with it its page's renderer process and profile: the program
// goes back toward its size before the search until the next warm-up.
// Deleting it deletes the spare window.
class WarmUp final : public QObject {
 public:
  struct Parts {
    // One step of starting the engine; true while another is left.
    std::function<bool()> warmStep;
    // A new hidden player window `id`; nullptr when it cannot be made.
    std::function<ShellWindow*(WindowId id)> makeWindow;
    // The player window the next double-click opens, as of now.
    std::function<WindowId()> nextWindow;
    // Whether a warm-up is still wanted when its turn comes: false once the
    // program is closing.
    std::function<bool()> wanted;
  };

  static constexpr int kSpareLifetimeMs = 60000;

  // `spareWindow`: whether the warm-up ends by making the spare window.
  WarmUp(Parts parts, bool spareWindow, int spareLifetimeMs = kSpareLifetimeMs);
  ~WarmUp() override;
  WarmUp(const WarmUp&) = delete;
  WarmUp& operator=(const WarmUp&) = delete;

  // Starts a warm-up `delayMs` from now, unless one is under way.
  void After(int delayMs);
  // The spare window, taken out of its hiding (hidden, no longer kept off
  // the screen, with a new accessible object), when it is player window
  // `id`; nullptr otherwise.
  [[nodiscard]] ShellWindow* Take(WindowId id);
  // The spare window, when one is ready; for tests and tools.
  [[nodiscard]] ShellWindow* Spare() const { return spare_.data(); }

 private:
  void Step();
  void MakeSpareWindow();

  Parts parts_;
  bool spareWindow_;
  QTimer* spareExpiry_;
  bool warming_ = false;
  QPointer<ShellWindow> spare_;
  WindowId spareId_ = WindowId::Player;
};

}  // namespace qingyou
