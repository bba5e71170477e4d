#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

#include "app/mpris/nowplaying.h"
#include "ui/windowid.h"

namespace qingyou {

class BrowserStrip;
class Shell;
class ShellWindow;

// The song playing, as a media player tells the desktop, and the desktop's
// requests carried out on the windows. It follows the player window that
// opened last for a song: what plays there is read from the page (its media
// elements, from a script the page cannot see, and whether it is audible),
// never assumed from the last request. Play and pause act on the page's media
// elements the same way; next and previous play a line of the list as a
// double-click would.
class MediaSession final : public QObject, public MediaControls {
 public:
  // How often the page is asked while a player window is open.
  static constexpr int kPollMs = 500;

  // `shell` must outlive the session. `show` gets what plays each time it
  // changes.
  MediaSession(Shell& shell, std::function<void(const NowPlaying&)> show);
  ~MediaSession() override;
  MediaSession(const MediaSession&) = delete;
  MediaSession& operator=(const MediaSession&) = delete;

  [[nodiscard]] const NowPlaying& Now() const { return now_; }

  void Raise() override;
  void Quit() override;
  void Play() override;
  void Pause() override;
  void PlayPause() override;
  void Stop() override;
  void Next() override;
  void Previous() override;

 private:
  // What the page's media elements are doing, as its last answer said.
  struct PageMedia {
    int count = 0;
    bool playing = false;
    double durationS = 0;
  };

  void Played(int line);
  void WatchList();
  [[nodiscard]] BrowserStrip* Strip() const;
  void AskPage();
  void RunOnMedia(const QString& script);
  void PlayLine(int offset);
  void Publish();
  // Publish, once the current turn of the event loop is over.
  void PublishSoon();

  Shell& shell_;
  std::function<void(const NowPlaying&)> show_;
  QPointer<ShellWindow> player_;
  WindowId playerId_ = WindowId::Player;
  int songId_ = -1;
  QString title_;
  PageMedia media_;
  NowPlaying now_;
  QTimer poll_;
  QTimer publish_;
};

}  // namespace qingyou
