#include "app/strip/confinedpage.h"

#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineUrlRequestInfo>

namespace qingyou {

void StripRequestFilter::SetSite(const StripSite& site) {
  const std::lock_guard lock(mutex_);
  site_ = site;
}

void StripRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  bool allowed = false;
  {
    const std::lock_guard lock(mutex_);
    switch (info.resourceType()) {
      case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
        allowed = site_.Holds(url);
        break;
      case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
        allowed = IsFrameUrl(site_, url);
        break;
      // Plugins are off; whatever still asks as one is refused.
      case QWebEngineUrlRequestInfo::ResourceTypeObject:
      case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
        allowed = false;
        break;
      default:
        allowed = IsSubresourceUrl(url);
    }
  }
  if (!allowed) info.block(true);
}

ConfinedPage::ConfinedPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
  QObject::connect(this, &QWebEnginePage::featurePermissionRequested, this,
                   [this](const QUrl& origin, Feature feature) {
                     setFeaturePermission(origin, feature, PermissionDeniedByUser);
                   });
  QObject::connect(this, &QWebEnginePage::fullScreenRequested, this,
                   [](QWebEngineFullScreenRequest request) { request.reject(); });
  QObject::connect(this, &QWebEnginePage::quotaRequested, this,
                   [](QWebEngineQuotaRequest request) { request.reject(); });
  QObject::connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                   [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
  QObject::connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                   [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  QObject::connect(this, &QWebEnginePage::selectClientCertificate, this,
                   [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
  // Refused, not deferred: nobody could be asked, and an unchecked site is
  // not the site.
  QObject::connect(this, &QWebEnginePage::certificateError, this,
                   [](QWebEngineCertificateError error) { error.rejectCertificate(); });
}

bool ConfinedPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  // Refusing leaves the page that is shown, and its song, as they are.
  return isMainFrame ? site_.Holds(url) : IsFrameUrl(site_, url);
}

QWebEnginePage* ConfinedPage::createWindow(WebWindowType) {
  return nullptr;
}

QStringList ConfinedPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
  return {};
}

}  // namespace qingyou
