#include "app/strip/webstrip.h"

#include <QChildEvent>
#include <QEvent>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <utility>

#include "app/strip/accessiblewebstrip.h"
#include "app/strip/confinedpage.h"
#include "app/strip/stripmodule.h"

namespace qingyou {

namespace {

// Settings of the profile every strip shares.
void Confine(QWebEngineProfile* profile, SharedRequestFilter* filter) {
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
  // WebRTC cannot be switched off; it may at least not reveal local addresses.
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
  // Each page has its own filter for its own site; this one also sees what
  // no page claims.
  profile->setUrlRequestInterceptor(filter);
  // Nothing the page offers is ever saved.
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
}

}  // namespace

WebStrips::WebStrips()
    // No storage name: off the record.
    : profile_(new QWebEngineProfile()), filter_(new SharedRequestFilter(profile_)) {
  Confine(profile_, filter_);
  InstallStripAccessibility();
}

WebStrips::~WebStrips() {
  // A profile must outlive its pages.
  for (const QPointer<BrowserStrip>& strip : made_) delete strip.data();
  delete profile_;
}

BrowserStrip* WebStrips::Make(QWidget* parent, StripUse use) {
  // The first spare starts the sound output; a strip shown at once needs no
  // help, its page plays as soon as it can.
  const bool startSound = use == StripUse::Spare && !std::exchange(soundStarted_, true);
  auto* strip = new WebStrip(parent, profile_, filter_, startSound);
  std::erase_if(made_, [](const QPointer<BrowserStrip>& made) { return made.isNull(); });
  made_.emplace_back(strip);
  return strip;
}

WebStrip::WebStrip(QWidget* parent, QWebEngineProfile* profile, SharedRequestFilter* shared,
                   bool startSound)
    : BrowserStrip(parent),
      shared_(shared),
      filter_(new StripRequestFilter(this)),
      page_(new ConfinedPage(profile, this)),
      view_(new QWebEngineView(this)) {
  page_->setUrlRequestInterceptor(filter_);
  shared_->Add(filter_);

  view_->setPage(page_);
  view_->setZoomFactor(1.0);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  LetPressesThrough(view_);

  resize(256, 40);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // Laid out now, not when the strip is first shown: the engine's render
  // widget takes the view's size as it comes.
  view_->setGeometry(rect());

  QObject::connect(page_, &QWebEnginePage::loadStarted, this, [this] { ++loadsStarted_; });
  QObject::connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) { ++loadsFinished_; });

  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setEnabled(false);
  RefreshStripAccessibility(this);
  // A script run on the blank page makes the engine start the page's
  // renderer process now, and the first navigation takes it over instead of
  // waiting for one. The script touches nothing, unless asked to start the
  // sound: then it opens a silent sound stream and closes it again. The
  // engine starts its sound output with the first stream of the process,
  // which would make the first song later than the next
  // (tests/e2e/playback_timing.sh shows by how much).
  if (startSound) {
    page_->runJavaScript(
        QStringLiteral("const context = new AudioContext();"
                       "context.resume().then(() => setTimeout(() => context.close(), 300));"));
  } else {
    page_->runJavaScript(QStringLiteral("0"));
  }
}

WebStrip::~WebStrip() {
  // The page answers the scripts still under way as it goes; nobody who
  // asked through this strip hears of it any more.
  gone_ = true;
  // The page goes with its strip, and with it whatever it played; the
  // profile stays for the next strip.
  shared_->Remove(filter_);
  view_->setPage(nullptr);
  delete page_;
}

void WebStrip::SetAddress(const QUrl& url) {
  address_ = url;
  // The program gives the strip only its player page's address: that page's
  // site is the one the strip keeps to, from this navigation on.
  const StripSite site(url);
  filter_->SetSite(site);
  page_->SetSite(site);
  // load() navigates even when `url` is the address already shown.
  page_->load(url);
}

QUrl WebStrip::Address() const {
  return address_;
}

bool WebStrip::RecentlyAudible() const {
  return page_->recentlyAudible();
}

int WebStrip::LoadsStarted() const {
  return loadsStarted_;
}

int WebStrip::LoadsFinished() const {
  return loadsFinished_;
}

void WebStrip::RunIsolated(const QString& script, std::function<void(const QVariant&)> done) {
  const QPointer<WebStrip> self(this);
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [self, done = std::move(done)](const QVariant& value) {
                         if (self && !self->gone_ && done) done(value);
                       });
}

bool WebStrip::eventFilter(QObject* watched, QEvent* event) {
  // The view makes its render widget only once a page shows; it must let
  // presses through to the window as well.
  if (event->type() == QEvent::ChildAdded) {
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
      LetPressesThrough(child);
      if (watched == view_) GiveStripSize(child);
    }
  }
  return BrowserStrip::eventFilter(watched, event);
}

// The render widget comes with a new widget's default 100 x 30 pixels, and
// the engine starts the page's renderer at whatever size it has then; a
// hidden view lays it out only when first shown, so a page run before that (a
// spare's, or one loaded as its window shows) would lay out at 100 x 30. It
// gets the view's size as it comes.
void WebStrip::GiveStripSize(QWidget* renderWidget) {
  renderWidget->setGeometry(view_->rect());
}

// A disabled strip must still leave presses to its window (the floating
// player is dragged by them); a transparent widget is skipped when Qt looks
// for the widget under the pointer.
void WebStrip::LetPressesThrough(QWidget* widget) {
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  widget->setFocusPolicy(Qt::NoFocus);
  widget->installEventFilter(this);
  for (QObject* child : widget->children()) {
    if (auto* childWidget = qobject_cast<QWidget*>(child)) LetPressesThrough(childWidget);
  }
}

}  // namespace qingyou

namespace {

const qingyou::WebStripModule kModule = [] {
  qingyou::WebStripModule module;
  module.start = []() -> qingyou::WebEngineStrips* { return new qingyou::WebStrips(); };
  return module;
}();

}  // namespace

extern "C" Q_DECL_EXPORT const qingyou::ModuleTableHead* QingyouWebStripModule() {
  return &kModule.head;
}
