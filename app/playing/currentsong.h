#pragma once

#include <QObject>
#include <optional>

#include "playback/playrequest.h"
#include "playback/songstate.h"

namespace qingyou {

class Player;

// The one owner of what plays: the request of the last double-click (or
// what does the same) and what its page's media elements do. Everyone who
// shows the song (the desktop's media panel) reads it here; nobody works it
// out again from the list or the windows.
class CurrentSong final : public QObject {
  Q_OBJECT

 public:
  // `player` must outlive this.
  explicit CurrentSong(Player& player);

  // Records `request` as what plays, its page's media unknown until the page
  // answers.
  void Played(const PlayRequest& request);

  // What plays: the last request while its window is open; nullptr once
  // that window has closed (or before anything played).
  [[nodiscard]] const PlayRequest* Song() const;
  // What the desktop is told of it: Stopped with nothing playing.
  [[nodiscard]] SongState State() const;

 signals:
  // The song, its window or its page's media changed.
  void changed();

 private:
  Player& player_;
  std::optional<PlayRequest> song_;
  PageMedia media_;
};

}  // namespace qingyou
