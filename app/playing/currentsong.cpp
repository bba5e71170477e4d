#include "app/playing/currentsong.h"

#include "player/player.h"

namespace qingyou {

CurrentSong::CurrentSong(Player& player) : player_(player) {
  connect(&player_, &Player::mediaChanged, this, [this](const PageMedia& media) {
    media_ = media;
    emit changed();
  });
  // Its window closing stops the song at once, not at the next answer.
  connect(&player_, &Player::windowsChanged, this, &CurrentSong::changed);
}

void CurrentSong::Played(const PlayRequest& request) {
  song_ = request;
  media_ = {};
  emit changed();
}

const PlayRequest* CurrentSong::Song() const {
  return song_ && player_.SongWindowOpen() ? &*song_ : nullptr;
}

SongState CurrentSong::State() const {
  return Song() != nullptr ? StateOf(media_) : SongState{};
}

}  // namespace qingyou
