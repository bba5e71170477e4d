#include "player/pagemedia.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <utility>

#include "player/strip/browserstrip.h"

namespace qingyou {
namespace {

const QString kAskMedia = QStringLiteral(
    "(() => {"
    "  const media = Array.from(document.querySelectorAll('audio, video'));"
    "  const known = media.map(m => m.duration).find(d => isFinite(d) && d > 0);"
    "  return JSON.stringify({count: media.length,"
    "    playing: media.some(m => !m.paused && !m.ended), duration: known || 0});"
    "})()");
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
}

void PageMediaWatch::Follow(BrowserStrip* strip) {
  strip_ = strip;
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

void PageMediaWatch::Ask() {
  BrowserStrip* strip = strip_.data();
  if (strip == nullptr) {
    poll_.stop();
    Set({});
    return;
  }
  const QPointer<BrowserStrip> asked(strip);
  const QPointer<PageMediaWatch> self(this);
  strip->RunIsolated(kAskMedia, [self, asked](const QVariant& value) {
    // An answer from a page that has gone, or was replaced, says nothing.
    if (self.isNull() || asked.isNull() || asked.data() != self->strip_.data()) return;
    const QJsonObject answer = QJsonDocument::fromJson(value.toString().toUtf8()).object();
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
  strip->RunIsolated(script, [self, asked](const QVariant&) {
    // What the page does now is told as soon as it can be read.
    if (!self.isNull() && !asked.isNull() && asked.data() == self->strip_.data()) self->Ask();
  });
}

void PageMediaWatch::Play() {
  RunOnMedia(kPlayMedia);
}

void PageMediaWatch::Pause() {
  RunOnMedia(kPauseMedia);
}

}  // namespace qingyou
