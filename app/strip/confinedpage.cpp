#include "app/strip/confinedpage.h"

#include <QTimer>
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

bool StripRequestFilter::Allows(QWebEngineUrlRequestInfo::ResourceType type, const QUrl& url) {
  const std::lock_guard lock(mutex_);
  switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
      return site_.Holds(url);
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
      return IsFrameUrl(site_, url);
    // A service worker outlives the page that started it and runs on with no
    // strip; a player page needs none.
    case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
    // Plugins are off; whatever still asks as one is refused.
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
    case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
      return false;
    default:
      return IsSubresourceUrl(url);
  }
}

void StripRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!Allows(info.resourceType(), info.requestUrl())) info.block(true);
}

void SharedRequestFilter::Add(StripRequestFilter* filter) {
  const std::lock_guard lock(mutex_);
  filters_.push_back(filter);
}

void SharedRequestFilter::Remove(StripRequestFilter* filter) {
  const std::lock_guard lock(mutex_);
  std::erase(filters_, filter);
}

void SharedRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QWebEngineUrlRequestInfo::ResourceType type = info.resourceType();
  const QUrl url = info.requestUrl();
  const std::lock_guard lock(mutex_);
  for (StripRequestFilter* filter : filters_) {
    if (filter->Allows(type, url)) return;
  }
  info.block(true);
}

ConfinedPage::ConfinedPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent),
      consoleWanted_(qEnvironmentVariableIsSet("QINGYOU_PAGE_CONSOLE")) {
  QObject::connect(this, &QWebEnginePage::urlChanged, this, &ConfinedPage::KeepToTheSite);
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
  if (!isMainFrame) return IsFrameUrl(site_, url);
  if (!site_.Holds(url)) return false;
  lastHeld_ = url;
  return true;
}

void ConfinedPage::KeepToTheSite(const QUrl& shown) {
  if (lastHeld_.isEmpty() || shown.isEmpty() || site_.Holds(shown)) return;
  // The engine's own page for a load that failed is not the page's doing.
  if (shown.scheme() == QStringLiteral("chrome-error")) return;
  // A page that keeps leaving is taken back, but not faster than its site
  // can be asked politely.
  if (!takenBack_.hasExpired()) return;
  takenBack_.setRemainingTime(kTakeBackIntervalMs);
  // Not from inside the engine's own notification.
  QTimer::singleShot(0, this, [this] {
    if (!site_.Holds(url())) load(lastHeld_);
  });
}

void ConfinedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel /*level*/,
                                            const QString& message, int lineNumber,
                                            const QString& sourceId) {
  // A page can write as fast as it likes, and the program's output ends up
  // in the session's log, on the user's disk.
  if (!consoleWanted_) return;
  if (consoleSecond_.hasExpired()) {
    consoleSecond_.setRemainingTime(1000);
    consoleLines_ = 0;
  }
  if (++consoleLines_ > kConsoleLinesPerSecond) return;
  qInfo("page console: %s (%s:%d)", qUtf8Printable(message), qUtf8Printable(sourceId), lineNumber);
}

QWebEnginePage* ConfinedPage::createWindow(WebWindowType) {
  return nullptr;
}

QStringList ConfinedPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
  return {};
}

}  // namespace qingyou
