#include "player/strip/confinedpage.h"

#include <QDialog>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>
#include <QWidget>

namespace qingyou {

void StripRequestFilter::SetSite(const StripSite& site) {
  const std::lock_guard lock(mutex_);
  site_ = site;
}

bool StripRequestFilter::Allows(QWebEngineUrlRequestInfo::ResourceType type, const QUrl& url,
                                const QByteArray& method) {
  const std::lock_guard lock(mutex_);
  switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
      return site_.Holds(url);
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
      return IsFrameUrl(site_, url);
    // Workers run on with no strip to show for them (a service worker
    // outlives its page), and a player page needs none.
    case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeWorker:
    // Beacons, <a ping> and reports only ever tell other hosts about the page.
    case QWebEngineUrlRequestInfo::ResourceTypePing:
    case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
    // Fetching what the page may never show costs the user for nothing.
    case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
    // A socket is a channel both ways, for as long as the page likes.
    case QWebEngineUrlRequestInfo::ResourceTypeWebSocket:
    // Plugins are off; whatever still asks as one is refused.
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
    case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
      return false;
    default:
      // Reading only: a form or fetch that sends the page's data somewhere
      // is not part of playing a song.
      return (method == "GET" || method == "HEAD") && IsSubresourceUrl(url);
  }
}

void StripRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!Allows(info.resourceType(), info.requestUrl(), info.requestMethod())) info.block(true);
}

void ConfineProfile(QWebEngineProfile* profile, StripRequestFilter* filter) {
  QWebEngineSettings* settings = profile->settings();
  // The player page starts its song on load; nobody can click the strip.
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  // The page may show its own dialogs, and it needs scripts to play.
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  // Everything the page comes from belongs to a site the user does not
  // control, and the engine is old: whatever playing a song does not need
  // is off.
  // Plugins run native code outside the page's rules.
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  // The PDF viewer is a whole program of its own; a song is never a PDF.
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  // No page may read the user's files, nor a local page the network.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // Pop-ups: no window ever comes from the strip.
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  // The user's clipboard is not the page's, either way.
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  // A page may not raise its window over what the user is doing.
  settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
  // A 256 x 40 strip never fills the screen, nor looks at it.
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  // No audio needs 3D, and the GPU paths are a large target in an old engine.
  settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
  // <a ping> and host-name prefetching would tell other hosts what the page names.
  settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  // An https player page gets nothing over plain http.
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  // WebRTC cannot be switched off; it may at least not reveal local addresses
  // (EngineFlags takes its UDP away).
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  // The strip is disabled and never has the keyboard focus; a page loading
  // must not claim it either, or a screen reader hears two focused objects.
  settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
  // A file dropped on the strip would replace the page.
  settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  // mailto: and the like would start another program through the desktop.
  settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  // Nothing goes to disk, and there is no offline mode that would answer
  // from a cache instead of asking the site.
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setUrlRequestInterceptor(filter);
  // Nothing the page offers is ever saved.
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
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

ConfinedPage::~ConfinedPage() {
  // Not through CloseDialogs: a dialog's loop on the stack would return
  // into a page that is gone. Discard() keeps the page until they returned.
  for (const QPointer<QDialog>& dialog : dialogs_) delete dialog.data();
}

void ConfinedPage::SetSite(const StripSite& site) {
  site_ = site;
  dialogsShown_ = 0;
  CloseDialogs();
}

void ConfinedPage::Discard(ConfinedPage* page, QWebEngineProfile* profile) {
  if (page->dialogs_.empty()) {
    delete page;
    delete profile;
    return;
  }
  // The engine is inside the page's dialog call: the page, and its profile,
  // must stay until that call has returned to it.
  page->setParent(nullptr);
  page->discarded_ = true;
  page->discardedProfile_ = profile;
  page->CloseDialogs();
}

void ConfinedPage::CloseDialogs() {
  // Rejecting ends each dialog's loop; the loops return innermost first.
  const std::vector<QPointer<QDialog>> open = dialogs_;
  for (const QPointer<QDialog>& dialog : open) {
    if (dialog) dialog->reject();
  }
}

bool ConfinedPage::TakeDialog() {
  if (discarded_ || dialogsShown_ >= kDialogsPerAddress) return false;
  ++dialogsShown_;
  return true;
}

namespace {

// The box's caption names where the message comes from: it is the page's
// text, not the program's.
QString DialogCaption(const QUrl& securityOrigin) {
  return QStringLiteral("网页消息 - %1").arg(securityOrigin.toDisplayString(QUrl::RemovePath));
}

// The page's text as it is, never as markup, and not more than a box can show.
QString DialogText(const QString& message) {
  if (message.size() <= ConfinedPage::kDialogTextLength) return message;
  return message.left(ConfinedPage::kDialogTextLength) + QChar(0x2026);
}

}  // namespace

bool ConfinedPage::RunDialog(QDialog* dialog, const std::function<void(QDialog*)>& answer) {
  // Not modal, not even to its own window: Qt would then refuse to close the
  // window while the box is up. The box stays above its window instead.
  dialog->setWindowModality(Qt::NonModal);
  dialogs_.emplace_back(dialog);
  const QPointer<QDialog> guard(dialog);
  bool accepted = false;
  {
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, [&](int result) {
      accepted = result == QDialog::Accepted;
      loop.quit();
    });
    // Its window went, and took the box with it.
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    loop.exec();
  }
  if (guard) {
    if (accepted && answer) answer(guard.data());
    guard->hide();
    guard->deleteLater();
  }
  std::erase_if(dialogs_, [&](const QPointer<QDialog>& open) {
    return open.isNull() || open.data() == guard.data();
  });
  if (discarded_ && dialogs_.empty()) {
    // Back in the engine's hands only after this returns; the deletion waits
    // for the event loop.
    if (discardedProfile_ != nullptr) {
      QWebEngineProfile* profile = discardedProfile_;
      QObject::connect(this, &QObject::destroyed, profile, &QObject::deleteLater);
    }
    deleteLater();
  }
  return accepted && !discarded_;
}

// The page's message box, on the strip's window (none for a page without a
// view).
QMessageBox* ConfinedPage::MessageBox(QMessageBox::Icon icon, const QUrl& securityOrigin,
                                      const QString& message,
                                      QMessageBox::StandardButtons buttons) {
  auto* box = new QMessageBox(icon, DialogCaption(securityOrigin), DialogText(message), buttons,
                              DialogParent());
  box->setTextFormat(Qt::PlainText);
  return box;
}

QWidget* ConfinedPage::DialogParent() {
  QWebEngineView* view = QWebEngineView::forPage(this);
  return view != nullptr ? view->window() : nullptr;
}

void ConfinedPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message) {
  if (!TakeDialog()) return;
  RunDialog(MessageBox(QMessageBox::Information, securityOrigin, message, QMessageBox::Ok));
}

bool ConfinedPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& message) {
  if (!TakeDialog()) return false;
  return RunDialog(MessageBox(QMessageBox::Question, securityOrigin, message,
                              QMessageBox::Ok | QMessageBox::Cancel));
}

bool ConfinedPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                                    const QString& defaultValue, QString* result) {
  if (!TakeDialog()) return false;
  auto* input = new QInputDialog(DialogParent());
  input->setWindowTitle(DialogCaption(securityOrigin));
  input->setLabelText(DialogText(message));
  input->setTextValue(defaultValue.left(kDialogTextLength));
  for (QLabel* label : input->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  return RunDialog(input, [result](QDialog* dialog) {
    *result = static_cast<QInputDialog*>(dialog)->textValue();
  });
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
