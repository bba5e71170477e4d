#pragma once

#include <QString>
#include <QtGlobal>

namespace qingyou {

// What the desktop's media panel and keys are told of the song playing.
struct NowPlaying {
  enum class Status { Stopped, Playing, Paused };

  Status status = Status::Stopped;
  // The song's id on the site; -1 with no player window.
  int songId = -1;
  // The title as the list shows it, without its number.
  QString title;
  // In microseconds; 0 while the page's media element does not know it.
  qint64 lengthUs = 0;
  // Whether the page has a media element that answers to play and pause.
  bool canPlay = false;
  bool canPause = false;
  // Whether the list has a line after or before the current one.
  bool canGoNext = false;
  bool canGoPrevious = false;

  bool operator==(const NowPlaying&) const = default;
};

// What a media-player client may ask of the program. Every request returns
// at once; what it changes comes back through MprisService::Show.
class MediaControls {
 public:
  virtual ~MediaControls() = default;
  // Brings the main window to the front.
  virtual void Raise() = 0;
  // Closes every window, so the program ends.
  virtual void Quit() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void PlayPause() = 0;
  // Closes the player window, as Esc would.
  virtual void Stop() = 0;
  // Plays the next or previous line of the list, as a double-click would.
  virtual void Next() = 0;
  virtual void Previous() = 0;
};

}  // namespace qingyou
