#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

#include "playback/songstate.h"

namespace qingyou {

class BrowserStrip;

// What the media elements of one strip's page do, read from the page itself
// (by scripts in a world of the strip's own, which the page can neither see
// nor undo) and never assumed from the last request; and play and pause
// carried out on those elements the same way. Only the followed song's page
// is heard: an answer asked for before the last Follow, or one from the
// strip's earlier page (still shown while the next one loads), says nothing.
// A page that leaves a question unanswered for kPageAnswerDeadline is
// reported as knowing nothing (no elements, not audible) until it answers
// again.
class PageMediaWatch final : public QObject {
 public:
  // How often the page is asked while it is followed.
  static constexpr int kPollMs = 500;

  // `changed` gets the page's media each time they change.
  explicit PageMediaWatch(std::function<void(const PageMedia&)> changed);

  // Follows `strip` from now on, its media unknown (no elements, not
  // reported) until its page answers; asked at once and every kPollMs.
  // nullptr, or a strip that goes, stops the asking and reports no media.
  void Follow(BrowserStrip* strip);
  [[nodiscard]] BrowserStrip* Followed() const { return strip_.data(); }
  [[nodiscard]] const PageMedia& Media() const { return media_; }

  // Starts or pauses the page's media elements; what they do then is asked
  // as soon as the page has run the script. Nothing without a strip.
  void Play();
  void Pause();

 private:
  void Ask();
  void RunOnMedia(const QString& script);
  void Set(const PageMedia& media);
  // Whether an answer to a question asked while following song `song`, from
  // `asked`, is about the song followed now.
  [[nodiscard]] bool Current(int song, const BrowserStrip* asked) const;

  std::function<void(const PageMedia&)> changed_;
  QPointer<BrowserStrip> strip_;
  PageMedia media_;
  QTimer poll_;
  // Counts the Follows: the song an answer was asked for.
  int song_ = 0;
  // Runs from the first question the page has left unanswered.
  QTimer overdue_;
};

}  // namespace qingyou
