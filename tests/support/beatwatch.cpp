/*
 * Measures how long the event loop goes without serving a precise 10 ms timer: each beat folds the
 * time since the previous beat into the largest gap.
 */
#include "tests/support/beatwatch.h"

#include <algorithm>
#include <utility>

namespace qingyou::testing {

BeatWatch::BeatWatch(std::function<void()> onBeat)
    : onBeat_(std::move(onBeat)), last_(Clock::now()) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    const Clock::time_point now = Clock::now();
    largest_ = std::max(largest_, now - last_);
    last_ = now;
    if (onBeat_) onBeat_();
  });
  timer_.start(10);
}

void BeatWatch::Stop() {
  if (!timer_.isActive()) return;
  timer_.stop();
  // Stopping freezes the open gap into largest_, so LargestGap no longer grows afterwards.
  largest_ = std::max(largest_, Clock::now() - last_);
}

BeatWatch::Clock::duration BeatWatch::LargestGap() const {
  return timer_.isActive() ? std::max(largest_, Clock::now() - last_) : largest_;
}

}  // namespace qingyou::testing
