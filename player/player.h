#pragma once

#include <QObject>

#include "playback/playerwindows.h"
#include "playback/songstate.h"

namespace qingyou {

// The player as the main program sees it, and the only way into player/:
// the two player windows, their strips and the web engine behind them, the
// spare window made ahead, and what the playing page's media elements do.
// What plays is the caller's: the player only carries out each request.
class Player : public QObject, public PlayerWindows {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Whether a player window is open.
  [[nodiscard]] virtual bool AnyWindowOpen() const = 0;
  // Whether the window of the last Play is still the one open for its mode.
  [[nodiscard]] virtual bool SongWindowOpen() const = 0;
  // Start or pause the media elements of the last Play's page; nothing when
  // its window has closed.
  virtual void Resume() = 0;
  virtual void Pause() = 0;
  // Closes the last Play's window, as Esc would; nothing when it is closed.
  virtual void Stop() = 0;
  // Brings the last Play's window to the front; false when it is closed.
  virtual bool Raise() = 0;
  // Closes every player window.
  virtual void CloseAll() = 0;
  // Gets the engine, then the player window of the mode of then, ready
  // after `delayMs`, one step per turn of the event loop, so that the next
  // Play only shows it. Nothing when warming up is off.
  virtual void WarmUp(int delayMs) = 0;

 signals:
  // A player window opened or closed.
  void windowsChanged();
  // The last Play's page answered (or its window closed: then with no
  // media).
  void mediaChanged(const PageMedia& media);
};

}  // namespace qingyou
