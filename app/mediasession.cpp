/*
 * Keeps a NowPlaying record of what the shell's player window is playing and passes every change
 * to `show`; it also carries out play, pause, stop, next, previous, raise and quit. The shell's
 * play listener starts it: Played records the chosen line's song and title, then polls the strip's
 * page with an isolated script. Each answer fills media_, and Publish rebuilds NowPlaying from it
 * and from the list's current line, calling show only on a change. List and window signals go
 * through PublishSoon, which gathers a burst of them into one Publish on the next event loop turn.
 */
#include "app/mediasession.h"

#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <cmath>
#include <utility>

#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "app/windows/shell.h"
#include "player/strip/browserstrip.h"
#include "ui/shellwindow.h"

namespace qingyou {
namespace {

// Run in a world of the strip's own: the page can neither see these scripts
// nor undo what they do to its elements.
const QString kAskMedia = QStringLiteral(
    "(() => {"
    "  const media = Array.from(document.querySelectorAll('audio, video'));"
    "  const known = media.map(m => m.duration).find(d => isFinite(d) && d > 0);"
    "  return JSON.stringify({count: media.length,"
    "    playing: media.some(m => !m.paused && !m.ended), duration: known || 0});"
    "})()");
const QString kPauseMedia =
    QStringLiteral("document.querySelectorAll('audio, video').forEach(m => m.pause()); 0");
// play() may return a promise; catching it keeps a refused start from becoming an unhandled
// rejection.
const QString kPlayMedia = QStringLiteral(
    "document.querySelectorAll('audio, video').forEach(m => {"
    "  const started = m.play(); if (started) started.catch(() => {}); }); 0");

}  // namespace

MediaSession::MediaSession(Shell& shell, std::function<void(const NowPlaying&)> show)
    : shell_(shell), show_(std::move(show)) {
  // The page is asked again every kPollMs while a strip is playing.
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &MediaSession::AskPage);
  publish_.setSingleShot(true);
  // Starting a running single-shot timer restarts it, so many PublishSoon calls give one Publish.
  publish_.setInterval(0);
  connect(&publish_, &QTimer::timeout, this, &MediaSession::Publish);
  // The destructor clears this listener, so the shell never calls a session that is gone.
  shell_.SetPlayListener([this](int line) { Played(line); });
  WatchList();
  // An initial Publish sets the next and previous flags; show is called only if they differ from
  // the default.
  Publish();
}

MediaSession::~MediaSession() {
  shell_.SetPlayListener({});
}

void MediaSession::WatchList() {
  const MainWindow* main = shell_.Main();
  // Without a main window nothing is watched, and no later call connects these signals.
  if (main == nullptr) return;
  // Next and previous follow the list: its lines and its current line.
  const ResultListView* list = main->List();
  connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MediaSession::PublishSoon);
  connect(list->model(), &QAbstractItemModel::rowsInserted, this, &MediaSession::PublishSoon);
  connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &MediaSession::PublishSoon);
  connect(list->model(), &QAbstractItemModel::modelReset, this, &MediaSession::PublishSoon);
}

void MediaSession::Played(int line) {
  const MainWindow* main = shell_.Main();
  const WindowId id = PlayerWindowId(shell_.Mode());
  ShellWindow* player = shell_.Window(id);
  if (main == nullptr || player == nullptr || line < 0) return;
  // Signals are connected only when a new player window appears, so the same window is never
  // connected twice.
  if (player_ != player) {
    player_ = player;
    // Closing it stops what the desktop is told at once, not at the next ask.
    connect(player, &ShellWindow::closed, this, &MediaSession::PublishSoon);
    connect(player, &QObject::destroyed, this, &MediaSession::PublishSoon);
  }
  playerId_ = id;
  songId_ = main->List()->GetItemValue(line);
  title_ = main->List()->ItemTitle(line);
  // Clears the last page's answer, so the new song starts with no media known.
  media_ = {};
  poll_.start();
  AskPage();
  Publish();
}

BrowserStrip* MediaSession::Strip() const {
  // Null once the player window is gone or the shell's window for that id is another one.
  if (player_.isNull() || shell_.Window(playerId_) != player_.data()) return nullptr;
  return shell_.Strip(playerId_);
}

void MediaSession::AskPage() {
  BrowserStrip* strip = Strip();
  if (strip == nullptr) {
    // Polling stops for good until the next Played; the Publish clears song and status.
    poll_.stop();
    Publish();
    return;
  }
  const QPointer<BrowserStrip> asked(strip);
  const QPointer<MediaSession> self(this);
  strip->RunIsolated(kAskMedia, [self, asked](const QVariant& value) {
    // An answer from a page that has gone, or was replaced, says nothing.
    if (self.isNull() || asked.isNull() || asked.data() != self->Strip()) return;
    MediaSession* const me = self.data();
    // A malformed answer parses to an empty object, and the fields then read as 0 and false.
    const QJsonObject answer = QJsonDocument::fromJson(value.toString().toUtf8()).object();
    me->media_.count = answer.value(QStringLiteral("count")).toInt();
    me->media_.playing = answer.value(QStringLiteral("playing")).toBool();
    me->media_.durationS = answer.value(QStringLiteral("duration")).toDouble();
    me->Publish();
  });
}

void MediaSession::Publish() {
  NowPlaying now;
  const BrowserStrip* strip = Strip();
  if (strip != nullptr) {
    now.songId = songId_;
    now.title = title_;
    // Only a page with media elements can be played and paused from outside.
    if (media_.count > 0) {
      now.status = media_.playing ? NowPlaying::Status::Playing : NowPlaying::Status::Paused;
      now.canPlay = true;
      now.canPause = true;
    } else if (strip->RecentlyAudible()) {
      // Sound without an element to read: playing, but nothing to pause.
      now.status = NowPlaying::Status::Playing;
    }
    if (media_.durationS > 0) {
      // A duration of 245.3 seconds gives 245300000 microseconds.
      now.lengthUs = static_cast<qint64>(std::llround(media_.durationS * 1e6));
    }
  }
  if (const MainWindow* main = shell_.Main()) {
    const ResultListView* list = main->List();
    const int current = list->CurrentIndex();
    now.canGoNext = current + 1 < list->ItemCount();
    now.canGoPrevious = current > 0;
  }
  // Unchanged state calls no one, so polling alone does not repeat show.
  if (now == now_) return;
  now_ = now;
  if (show_) show_(now_);
}

void MediaSession::PublishSoon() {
  publish_.start();
}

void MediaSession::RunOnMedia(const QString& script) {
  BrowserStrip* strip = Strip();
  if (strip == nullptr) return;
  const QPointer<BrowserStrip> asked(strip);
  const QPointer<MediaSession> self(this);
  strip->RunIsolated(script, [self, asked](const QVariant&) {
    // What the page does now is told as soon as it can be read.
    if (!self.isNull() && !asked.isNull() && asked.data() == self->Strip()) self->AskPage();
  });
}

void MediaSession::Play() {
  RunOnMedia(kPlayMedia);
}

void MediaSession::Pause() {
  RunOnMedia(kPauseMedia);
}

void MediaSession::PlayPause() {
  // Decides by the last published status, which can trail the page by up to one poll.
  if (now_.status == NowPlaying::Status::Playing) {
    Pause();
  } else {
    Play();
  }
}

void MediaSession::Stop() {
  // Closes the player only while its strip is still the one being tracked.
  if (ShellWindow* player = Strip() != nullptr ? player_.data() : nullptr) player->close();
}

void MediaSession::PlayLine(int offset) {
  MainWindow* main = shell_.Main();
  if (main == nullptr) return;
  ResultListView* list = main->List();
  const int line = list->CurrentIndex() + offset;
  // Lines past either end do nothing.
  if (line < 0 || line >= list->ItemCount()) return;
  // From the event loop: playing may show a box, and the caller on the bus
  // is not kept waiting for it.
  QTimer::singleShot(0, list, [list, line] { list->PlayItem(line); });
}

void MediaSession::Next() {
  PlayLine(1);
}

void MediaSession::Previous() {
  PlayLine(-1);
}

void MediaSession::Raise() {
  // The main window is raised first when it is open; the player only otherwise.
  if (shell_.IsOpen(WindowId::Main)) {
    shell_.OpenWindow(WindowId::Main);
  } else if (!player_.isNull() && Strip() != nullptr) {
    shell_.OpenWindow(playerId_);
  }
}

void MediaSession::Quit() {
  // Closes the player windows before the main window.
  for (const WindowId id : {WindowId::FloatingPlayer, WindowId::Player, WindowId::Main}) {
    if (ShellWindow* window = shell_.Window(id)) window->close();
  }
}

}  // namespace qingyou
