/*
 * Builds the NowPlaying handed to the desktop and carries out the desktop's requests. Publish
 * combines the song and its page state from CurrentSong with whether the main list has a line
 * after or before its current one. It passes the result to `show` only when it differs from the
 * last. It runs at once on each CurrentSong change. List selection and row changes go through the
 * zero-interval single-shot publish_ timer, so a burst of them in one turn ends in one Publish.
 * Requests go to Player, Shell or the list.
 */
#include "app/playing/mediasession.h"

#include <QItemSelectionModel>
#include <utility>

#include "app/playing/currentsong.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "app/windows/shell.h"
#include "playback/songstate.h"
#include "player/player.h"
#include "ui/gbk.h"

namespace qingyou {
namespace {

// Maps the three states one to one; a value outside the enum falls through to Stopped.
NowPlaying::Status StatusOf(SongState::Status status) {
  switch (status) {
    case SongState::Status::Playing:
      return NowPlaying::Status::Playing;
    case SongState::Status::Paused:
      return NowPlaying::Status::Paused;
    case SongState::Status::Stopped:
      break;
  }
  return NowPlaying::Status::Stopped;
}

}  // namespace

MediaSession::MediaSession(Shell& shell, Player& player, const CurrentSong& song,
                           std::function<void(const NowPlaying&)> show)
    : shell_(shell), player_(player), song_(song), show_(std::move(show)) {
  // Restarting a pending single-shot timer only postpones it, so repeated PublishSoon calls in one
  // turn fire once.
  publish_.setSingleShot(true);
  publish_.setInterval(0);
  connect(&publish_, &QTimer::timeout, this, &MediaSession::Publish);
  connect(&song_, &CurrentSong::changed, this, &MediaSession::Publish);
  // WatchList runs only here: list changes are followed only if a main window exists when the
  // session is made.
  WatchList();
  Publish();
}

void MediaSession::WatchList() {
  const MainWindow* main = shell_.Main();
  if (main == nullptr) return;
  // Next and previous follow the list: its lines and its current line.
  const ResultListView* list = main->List();
  connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MediaSession::PublishSoon);
  connect(list->model(), &QAbstractItemModel::rowsInserted, this, &MediaSession::PublishSoon);
  connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &MediaSession::PublishSoon);
  connect(list->model(), &QAbstractItemModel::modelReset, this, &MediaSession::PublishSoon);
}

void MediaSession::Publish() {
  NowPlaying now;
  // Without a song the NowPlaying defaults stay: Stopped, songId -1, play and pause not offered.
  if (const PlayRequest* song = song_.Song()) {
    const SongState state = song_.State();
    now.songId = song->songId;
    now.title = ToQString(song->title);
    now.status = StatusOf(state.status);
    now.lengthUs = state.lengthUs;
    now.canPlay = state.canPlay;
    now.canPause = state.canPause;
  }
  if (const MainWindow* main = shell_.Main()) {
    const ResultListView* list = main->List();
    // A negative answer from NeighbourLine means there is no such line.
    now.canGoNext = NeighbourLine(list->CurrentIndex(), list->ItemCount(), 1) >= 0;
    now.canGoPrevious = NeighbourLine(list->CurrentIndex(), list->ItemCount(), -1) >= 0;
  }
  if (now == now_) return;
  now_ = now;
  // With no `show`, the state is still recorded, so Now() and PlayPause follow it.
  if (show_) show_(now_);
}

void MediaSession::PublishSoon() {
  publish_.start();
}

void MediaSession::Play() {
  player_.Resume();
}

void MediaSession::Pause() {
  player_.Pause();
}

void MediaSession::PlayPause() {
  // Decides from the last published status, not from a new read of the page; both Paused and
  // Stopped lead to Play.
  if (now_.status == NowPlaying::Status::Playing) {
    Pause();
  } else {
    Play();
  }
}

void MediaSession::Stop() {
  player_.Stop();
}

void MediaSession::PlayLine(int offset) {
  MainWindow* main = shell_.Main();
  if (main == nullptr) return;
  ResultListView* list = main->List();
  const int line = NeighbourLine(list->CurrentIndex(), list->ItemCount(), offset);
  if (line < 0) return;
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
  // Raises the main window when there is one; only without it are the player's windows raised.
  if (shell_.Main() != nullptr) {
    shell_.OpenMain();
  } else {
    player_.Raise();
  }
}

void MediaSession::Quit() {
  // Player windows first, then the main window, so nothing is left open once both calls return.
  player_.CloseAll();
  if (MainWindow* main = shell_.Main()) main->close();
}

}  // namespace qingyou
