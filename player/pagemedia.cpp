#include "player/pagemedia.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <utility>

#include "player/strip/browserstrip.h"

namespace qingyou {
namespace {

// %1: the song asked for. The first question a page answers marks its
// document with the song, so that a document of an earlier song, asked while
// the next one loads, says which song it belongs to.
const QString kAskMedia = QStringLiteral(
    "(() => {"
    "  if (globalThis.qingyouSong === undefined) globalThis.qingyouSong = %1;"
    "  const media = Array.from(document.querySelectorAll('audio, video'));"
    "  const known = media.map(m => m.duration).find(d => isFinite(d) && d > 0);"
    "  return JSON.stringify({song: globalThis.qingyouSong, count: media.length,"
    "    playing: media.some(m => !m.paused && !m.ended), duration: known || 0});"
    "})()");
const QString kSongKey = QStringLiteral("song");
const QString kPauseMedia =
    QStringLiteral("document.querySelectorAll('audio, video').forEach(m => m.pause()); 0");
const QString kPlayMedia = QStringLiteral(
    "document.querySelectorAll('audio, video').forEach(m => {"
    "  const started = m.play(); if (started) started.catch(() => {}); }); 0");

}  // namespace

PageMediaWatch::PageMediaWatch(std::function<void(const PageMedia&)> changed)
    : changed_(std::move(changed)) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &PageMediaWatch::Ask);
  overdue_.setSingleShot(true);
  overdue_.setTimerType(Qt::PreciseTimer);
  overdue_.setInterval(kPageAnswerDeadline);
  connect(&overdue_, &QTimer::timeout, this, [this] { Set({}); });
}

void PageMediaWatch::Follow(BrowserStrip* strip) {
  strip_ = strip;
  ++song_;
  overdue_.stop();
  if (strip == nullptr) {
    poll_.stop();
    Set({});
    return;
  }
  // Whoever asked for the new page knows that nothing is known of it yet.
  media_ = {};
  poll_.start();
  Ask();
}

void PageMediaWatch::Set(const PageMedia& media) {
  if (media == media_) return;
  media_ = media;
  if (changed_) changed_(media_);
}

bool PageMediaWatch::Current(int song, const BrowserStrip* asked) const {
  return song == song_ && asked != nullptr && asked == strip_.data();
}

void PageMediaWatch::Ask() {
  BrowserStrip* strip = strip_.data();
  if (strip == nullptr) {
    poll_.stop();
    Set({});
    return;
  }
  if (!overdue_.isActive()) overdue_.start();
  const QPointer<BrowserStrip> asked(strip);
  const QPointer<PageMediaWatch> self(this);
  const int song = song_;
  strip->RunIsolated(kAskMedia.arg(song), [self, asked, song](const QVariant& value) {
    // An answer from a page that has gone, or was replaced, says nothing.
    if (self.isNull() || !self->Current(song, asked.data())) return;
    const QJsonObject answer = QJsonDocument::fromJson(value.toString().toUtf8()).object();
    if (answer.contains(kSongKey) && answer.value(kSongKey).toInt() != song) return;
    self->overdue_.stop();
    PageMedia media;
    media.count = answer.value(QStringLiteral("count")).toInt();
    media.playing = answer.value(QStringLiteral("playing")).toBool();
    media.durationS = answer.value(QStringLiteral("duration")).toDouble();
    media.audible = asked->RecentlyAudible();
    self->Set(media);
  });
}

void PageMediaWatch::RunOnMedia(const QString& script) {
  BrowserStrip* strip = strip_.data();
  if (strip == nullptr) return;
  const QPointer<BrowserStrip> asked(strip);
  const QPointer<PageMediaWatch> self(this);
  strip->RunIsolated(script, [self, asked, song = song_](const QVariant&) {
    // What the page does now is told as soon as it can be read.
    if (!self.isNull() && self->Current(song, asked.data())) self->Ask();
  });
}

void PageMediaWatch::Play() {
  RunOnMedia(kPlayMedia);
}

void PageMediaWatch::Pause() {
  RunOnMedia(kPauseMedia);
}

}  // namespace qingyou
