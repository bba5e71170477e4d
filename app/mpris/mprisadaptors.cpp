/*
 * Forwards D-Bus calls and property reads on the two MPRIS interfaces to the MprisService that
 * owns the adaptors. Reads come from its names and from the state Show last stored, and requests
 * go to its MediaControls. Nothing is cached here, so a read always sees the latest Show.
 */
#include "app/mpris/mprisadaptors.h"

#include "app/mpris/mprisservice.h"

namespace qingyou {

// Making the service the QObject parent lets ExportAdaptors find the adaptor on that object, and
// deletes the adaptor with it.
MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisRootAdaptor::Identity() const {
  return service_->Named().identity;
}

QString MprisRootAdaptor::DesktopEntry() const {
  return service_->Named().desktopEntry;
}

void MprisRootAdaptor::Raise() {
  service_->Controls().Raise();
}

void MprisRootAdaptor::Quit() {
  service_->Controls().Quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayerAdaptor::PlaybackStatus() const {
  // The same conversion as the PropertiesChanged signal uses, so a read and an announcement never
  // disagree.
  return MprisService::PlaybackStatus(service_->Shown().status);
}

// With no song this is just the NoTrack trackid, as MprisService::Metadata builds it.
QVariantMap MprisPlayerAdaptor::Metadata() const {
  return MprisService::Metadata(service_->Shown());
}

bool MprisPlayerAdaptor::CanGoNext() const {
  return service_->Shown().canGoNext;
}

bool MprisPlayerAdaptor::CanGoPrevious() const {
  return service_->Shown().canGoPrevious;
}

bool MprisPlayerAdaptor::CanPlay() const {
  return service_->Shown().canPlay;
}

bool MprisPlayerAdaptor::CanPause() const {
  return service_->Shown().canPause;
}

// Returns before anything has played; any new state reaches clients through Show.
void MprisPlayerAdaptor::Next() {
  service_->Controls().Next();
}

void MprisPlayerAdaptor::Previous() {
  service_->Controls().Previous();
}

void MprisPlayerAdaptor::Pause() {
  service_->Controls().Pause();
}

void MprisPlayerAdaptor::PlayPause() {
  service_->Controls().PlayPause();
}

void MprisPlayerAdaptor::Stop() {
  service_->Controls().Stop();
}

void MprisPlayerAdaptor::Play() {
  service_->Controls().Play();
}

void MprisPlayerAdaptor::Seek(qlonglong /*offsetUs*/) {}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& /*trackId*/, qlonglong /*positionUs*/) {
}

void MprisPlayerAdaptor::OpenUri(const QString& /*uri*/) {}

}  // namespace qingyou
