/*
 * Declares the two adaptors MprisService attaches to itself, one for each MPRIS interface it
 * answers. Q_CLASSINFO names the D-Bus interface each exports, each Q_PROPERTY becomes a read-only
 * D-Bus property, and the public slots become its methods. Values that never change are answered
 * inline: quit and raise allowed, no track list, rate and volume 1.0, position 0, no seeking.
 * Everything else is asked of the service.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace qingyou {

class MprisService;

// org.mpris.MediaPlayer2 on the service's object.
class MprisRootAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

 public:
  // `service` becomes the parent, so it must be a live MprisService and it outlives the adaptor.
  explicit MprisRootAdaptor(MprisService* service);

  // True because Quit and Raise are always passed on to MediaControls.
  [[nodiscard]] bool CanQuit() const { return true; }
  [[nodiscard]] bool CanRaise() const { return true; }
  // Without a track list, the org.mpris.MediaPlayer2.TrackList interface is not exported.
  [[nodiscard]] bool HasTrackList() const { return false; }
  [[nodiscard]] QString Identity() const;
  [[nodiscard]] QString DesktopEntry() const;
  // Nothing is opened by address.
  [[nodiscard]] QStringList SupportedUriSchemes() const { return {}; }
  [[nodiscard]] QStringList SupportedMimeTypes() const { return {}; }

 public slots:
  void Raise();
  void Quit();

 private:
  // The parent; Qt deletes the adaptor with it, so this pointer stays valid for the adaptor's
  // whole life.
  MprisService* service_;
};

// org.mpris.MediaPlayer2.Player on the service's object.
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(double Rate READ Rate)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPause)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ CanControl)

 public:
  // Same ownership as the root adaptor: the service is its parent.
  explicit MprisPlayerAdaptor(MprisService* service);

  [[nodiscard]] QString PlaybackStatus() const;
  // Also read for MinimumRate and MaximumRate, so all three are 1.0 and no other rate is offered.
  [[nodiscard]] double Rate() const { return 1.0; }
  [[nodiscard]] QVariantMap Metadata() const;
  // Fixed at 1.0; volume belongs to the page and is not read from it.
  [[nodiscard]] double Volume() const { return 1.0; }
  // The page's own clock is not followed: seeking is not offered.
  [[nodiscard]] qlonglong Position() const { return 0; }
  [[nodiscard]] bool CanGoNext() const;
  [[nodiscard]] bool CanGoPrevious() const;
  [[nodiscard]] bool CanPlay() const;
  [[nodiscard]] bool CanPause() const;
  [[nodiscard]] bool CanSeek() const { return false; }
  // True, so clients may send every player method; what each can do is told by the Can*
  // properties.
  [[nodiscard]] bool CanControl() const { return true; }

 public slots:
  void Next();
  void Previous();
  void Pause();
  void PlayPause();
  void Stop();
  void Play();
  // Not offered (CanSeek is false, no URI is opened): they change nothing.
  void Seek(qlonglong offsetUs);
  void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);
  void OpenUri(const QString& uri);

 signals:
  void Seeked(qlonglong positionUs);

 private:
  MprisService* service_;
};

}  // namespace qingyou
