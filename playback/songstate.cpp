/*
 * Turns the page's last media answer into the panel's song state, and finds a neighbouring list
 * line for next and previous.
 */
#include "playback/songstate.h"

#include <cmath>

namespace qingyou {

SongState StateOf(const PageMedia& media) noexcept {
  SongState state;
  if (media.count > 0) {
    state.status = media.playing ? SongState::Status::Playing : SongState::Status::Paused;
    state.canPlay = true;
    state.canPause = true;
  } else if (media.audible) {
    // Sound without an element to read: playing, but nothing to pause.
    state.status = SongState::Status::Playing;
  }
  if (media.durationS > 0 && std::isfinite(media.durationS)) {
    state.lengthUs = std::llround(media.durationS * 1e6);
  }
  return state;
}

int NeighbourLine(int current, int count, int offset) noexcept {
  const long long line = static_cast<long long>(current) + offset;
  return line >= 0 && line < count ? static_cast<int>(line) : -1;
}

}  // namespace qingyou
