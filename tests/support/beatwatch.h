#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace qingyou::testing {

// A 10 ms timer on the calling thread's event loop that keeps the largest
// gap between its beats: a loop that stops turning shows as one long gap.
// It beats from construction until Stop or its end; `onBeat`, when given,
// runs at every beat.
class BeatWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit BeatWatch(std::function<void()> onBeat = {});
  BeatWatch(const BeatWatch&) = delete;
  BeatWatch& operator=(const BeatWatch&) = delete;

  // Ends the beat; the time since the last beat counts as a gap.
  void Stop();
  // The largest gap so far; while it beats, the time since the last beat
  // counts too.
  [[nodiscard]] Clock::duration LargestGap() const;

 private:
  QTimer timer_;
  std::function<void()> onBeat_;
  Clock::time_point last_;
  Clock::duration largest_{};
};

}  // namespace qingyou::testing
