#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "app/mpris/nowplaying.h"

namespace qingyou {

// The program on the session bus as a media player (MPRIS 2.2): it owns
// org.mpris.MediaPlayer2.qingyou (with ".instance<pid>" when another
// instance holds that name) and answers the root and player interfaces at
// /org/mpris/MediaPlayer2 from `controls` and what Show last said; every
// change is announced with PropertiesChanged. Without a session bus, or when
// no name can be had, it does nothing and says so only through Active().
class MprisService final : public QObject {
 public:
  static constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";

  // How the player is named: Identity, and DesktopEntry (the desktop file's
  // name without ".desktop").
  struct Names {
    QString identity;
    QString desktopEntry;
  };

  // `controls` must outlive the service. `connection` defaults to the
  // session bus.
  MprisService(MediaControls& controls, Names names,
               QDBusConnection connection = QDBusConnection::sessionBus());
  ~MprisService() override;
  MprisService(const MprisService&) = delete;
  MprisService& operator=(const MprisService&) = delete;

  // Whether the service is on the bus; the name it holds, empty when not.
  [[nodiscard]] bool Active() const { return !serviceName_.isEmpty(); }
  [[nodiscard]] QString ServiceName() const { return serviceName_; }

  // What the player interface reports from now on; announces what changed.
  void Show(const NowPlaying& now);
  [[nodiscard]] const NowPlaying& Shown() const { return now_; }

  [[nodiscard]] MediaControls& Controls() const { return controls_; }
  [[nodiscard]] const Names& Named() const { return names_; }

  // The player interface's properties as MPRIS names them: those that change
  // with `now`, PlaybackStatus and Metadata among them.
  [[nodiscard]] static QVariantMap PlayerProperties(const NowPlaying& now);
  [[nodiscard]] static QString PlaybackStatus(NowPlaying::Status status);
  [[nodiscard]] static QVariantMap Metadata(const NowPlaying& now);

 private:
  MediaControls& controls_;
  Names names_;
  QDBusConnection connection_;
  QString serviceName_;
  NowPlaying now_;
};

}  // namespace qingyou
