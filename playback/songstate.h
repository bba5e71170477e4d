#pragma once

#include <chrono>
#include <cstdint>

namespace qingyou {

// How long the playing page may leave a question about its media unanswered
// before what it said last no longer holds: a page stuck in a script for
// that long has as a rule stopped making sound too, while one merely busy
// for a moment answers well within it (it is asked every half second).
inline constexpr std::chrono::milliseconds kPageAnswerDeadline{2000};

// What the playing page's media elements do, as its last answer said.
struct PageMedia {
  // Media elements on the page.
  int count = 0;
  // Whether one of them plays (not paused, not ended).
  bool playing = false;
  // The first known length, in seconds; 0 while none is known.
  double durationS = 0;
  // Whether the page made sound a moment ago, elements or not.
  bool audible = false;

  bool operator==(const PageMedia&) const = default;
};

// What the desktop's media panel is told of a song whose window is open.
struct SongState {
  enum class Status { Stopped, Playing, Paused };

  Status status = Status::Stopped;
  // In microseconds; 0 while the page does not know it.
  std::int64_t lengthUs = 0;
  // Whether the page has a media element that answers to play and pause.
  bool canPlay = false;
  bool canPause = false;

  bool operator==(const SongState&) const = default;
};

// The panel's view of `media`: Playing or Paused as its elements say, with
// play and pause offered; without elements, Playing while it is audible
// (nothing to pause then), else Stopped. A negative or zero duration is no
// length.
[[nodiscard]] SongState StateOf(const PageMedia& media) noexcept;

// The line `offset` lines from `current` (-1: none) in a list of `count`
// lines; -1 when that is outside the list. With nothing current the next
// line is the first.
[[nodiscard]] int NeighbourLine(int current, int count, int offset) noexcept;

}  // namespace qingyou
