/*
 * Puts the MPRIS service on a D-Bus connection and turns NowPlaying into its wire form. The
 * constructor attaches both adaptors, exports them at kObjectPath, then claims the well-known name
 * or a pid-suffixed one; any failure leaves serviceName_ empty, so Active() is false. Show stores
 * the new state even when inactive, so property reads still see it. On the bus it then sends
 * PropertiesChanged with only the player properties whose values differ.
 */
#include "app/mpris/mprisservice.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include "app/mpris/mprisadaptors.h"

namespace qingyou {
namespace {

constexpr char kServiceName[] = "org.mpris.MediaPlayer2.qingyou";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

}  // namespace

QString MprisService::PlaybackStatus(NowPlaying::Status status) {
  switch (status) {
    case NowPlaying::Status::Playing:
      return QStringLiteral("Playing");
    case NowPlaying::Status::Paused:
      return QStringLiteral("Paused");
    case NowPlaying::Status::Stopped:
      break;
  }
  return QStringLiteral("Stopped");
}

QVariantMap MprisService::Metadata(const NowPlaying& now) {
  QVariantMap metadata;
  // With no song, MPRIS's reserved NoTrack path is the trackid and no other key is sent.
  if (now.songId < 0) {
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(
                        QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
    return metadata;
  }
  metadata.insert(
      QStringLiteral("mpris:trackid"),
      QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/qingyou/song/%1").arg(now.songId))));
  metadata.insert(QStringLiteral("xesam:title"), now.title);
  // Left out while unknown (0) rather than reported as a zero length.
  if (now.lengthUs > 0) metadata.insert(QStringLiteral("mpris:length"), now.lengthUs);
  return metadata;
}

MprisService::MprisService(MediaControls& controls, Names names, QDBusConnection connection)
    : controls_(controls), names_(std::move(names)), connection_(std::move(connection)) {
  if (!connection_.isConnected()) return;
  // Created before registerObject, so that ExportAdaptors finds them among the children.
  new MprisRootAdaptor(this);
  new MprisPlayerAdaptor(this);
  if (!connection_.registerObject(QString::fromLatin1(kObjectPath), this,
                                  QDBusConnection::ExportAdaptors)) {
    // Without the exported object no name is requested, and the service stays inactive.
    return;
  }
  // A second instance of the program takes a name of its own, as MPRIS
  // players do.
  const QString name = QString::fromLatin1(kServiceName);
  const QString instance =
      name + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
  // The plain name first; with pid 1234 the fallback is
  // org.mpris.MediaPlayer2.qingyou.instance1234.
  for (const QString& candidate : {name, instance}) {
    if (connection_.registerService(candidate)) {
      serviceName_ = candidate;
      return;
    }
  }
  // No name could be had: the object is withdrawn too, so the service is off the bus entirely.
  connection_.unregisterObject(QString::fromLatin1(kObjectPath));
}

MprisService::~MprisService() {
  // An inactive service holds no name and has already withdrawn its object.
  if (!Active()) return;
  connection_.unregisterService(serviceName_);
  connection_.unregisterObject(QString::fromLatin1(kObjectPath));
}

QVariantMap MprisService::PlayerProperties(const NowPlaying& now) {
  return {
      {QStringLiteral("PlaybackStatus"), PlaybackStatus(now.status)},
      {QStringLiteral("Metadata"), Metadata(now)},
      {QStringLiteral("CanGoNext"), now.canGoNext},
      {QStringLiteral("CanGoPrevious"), now.canGoPrevious},
      {QStringLiteral("CanPlay"), now.canPlay},
      {QStringLiteral("CanPause"), now.canPause},
  };
}

void MprisService::Show(const NowPlaying& now) {
  if (now == now_) return;
  // Taken from the old state before it is overwritten.
  const QVariantMap before = PlayerProperties(now_);
  now_ = now;
  if (!Active()) return;
  QVariantMap changed;
  const QVariantMap after = PlayerProperties(now_);
  for (auto it = after.cbegin(); it != after.cend(); ++it) {
    // Per key, so a change of title alone sends only Metadata.
    if (before.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  }
  // Can be empty even though now_ changed: with songId -1, Metadata leaves out the title and
  // length.
  if (changed.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  // Matches PropertiesChanged's arguments (s, a{sv}, as): the interface, the changed values and an
  // empty invalidated list.
  signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
  connection_.send(signal);
}

}  // namespace qingyou
