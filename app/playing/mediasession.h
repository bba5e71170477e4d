#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "app/mpris/nowplaying.h"

namespace qingyou {

class CurrentSong;
class Player;
class Shell;

// The program as a media player tells the desktop: what plays (from its one
// owner, CurrentSong) and the list's next and previous lines; and the
// desktop's requests carried out. Play and pause act on the page's media
// elements; next and previous play a line of the list as a double-click
// would; stop closes the song's window.
class MediaSession final : public QObject, public MediaControls {
 public:
  // `shell`, `player` and `song` must outlive the session. `show` gets what
  // plays each time it changes.
  MediaSession(Shell& shell, Player& player, const CurrentSong& song,
               std::function<void(const NowPlaying&)> show);
  MediaSession(const MediaSession&) = delete;
  MediaSession& operator=(const MediaSession&) = delete;

  [[nodiscard]] const NowPlaying& Now() const { return now_; }

  void Raise() override;
  void Quit() override;
  void Play() override;
  void Pause() override;
  void PlayPause() override;
  void Stop() override;
  void Next() override;
  void Previous() override;

 private:
  void WatchList();
  void PlayLine(int offset);
  void Publish();
  // Publish, once the current turn of the event loop is over.
  void PublishSoon();

  Shell& shell_;
  Player& player_;
  const CurrentSong& song_;
  std::function<void(const NowPlaying&)> show_;
  NowPlaying now_;
  QTimer publish_;
};

}  // namespace qingyou
