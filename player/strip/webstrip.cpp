#include "player/strip/webstrip.h"

#include <QChildEvent>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <utility>

#include "player/strip/accessiblewebstrip.h"
#include "player/strip/confinedpage.h"
#include "player/strip/stripmodule.h"

namespace qingyou {

WebStrips::WebStrips() {
  InstallStripAccessibility();
}

WebStrips::~WebStrips() {
  for (const QPointer<BrowserStrip>& strip : made_) delete strip.data();
}

BrowserStrip* WebStrips::Make(QWidget* parent, StripUse use) {
  // The first strip made ahead starts the sound output; a strip shown at once needs no
  // help, its page plays as soon as it can.
  const bool startSound = use == StripUse::Ahead && !std::exchange(soundStarted_, true);
  auto* strip = new WebStrip(parent, startSound);
  std::erase_if(made_, [](const QPointer<BrowserStrip>& made) { return made.isNull(); });
  made_.emplace_back(strip);
  return strip;
}

WebStrip::WebStrip(QWidget* parent, bool startSound)
    : BrowserStrip(parent), view_(new QWebEngineView(this)) {
  view_->setZoomFactor(1.0);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  LetPressesThrough(view_);
  StartPage();

  resize(256, 40);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // Laid out now, not when the strip is first shown: the engine's render
  // widget takes the view's size as it comes.
  view_->setGeometry(rect());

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
  // The page goes with its strip, and with it whatever it played and stored.
  view_->setPage(nullptr);
  ConfinedPage::Discard(page_, profile_);
}

// Each page has an off-the-record profile of its own, so that what it stores
// is in memory only and goes with it, and no page shares a renderer process
// with another strip's.
void WebStrip::StartPage() {
  profile_ = new QWebEngineProfile();
  // The profile's, so that it lives as long as the profile asks it.
  filter_ = new StripRequestFilter(profile_);
  ConfineProfile(profile_, filter_);
  page_ = new ConfinedPage(profile_, this);
  view_->setPage(page_);
  QObject::connect(page_, &QWebEnginePage::loadStarted, this, [this] { ++loadsStarted_; });
  QObject::connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) { ++loadsFinished_; });
}

void WebStrip::SetAddress(const QUrl& url) {
  address_ = url;
  if (pageLoaded_) ReplaceIfUnresponsive();
  pageLoaded_ = true;
  LoadAddress();
}

// The program gives the strip only its player page's address: that page's
// site is the one the strip keeps to, from this navigation on. load()
// navigates even when the address is the one shown.
void WebStrip::LoadAddress() {
  const StripSite site(address_);
  filter_->SetSite(site);
  page_->SetSite(site);
  page_->load(address_);
}

// A page that spins keeps its renderer from ever running the next page of
// its site, which the engine gives the same renderer. The renderer is asked
// for a trivial script first; when no answer comes within kUnresponsiveMs,
// the page and its profile are dropped, which ends that renderer, and the
// address is loaded on a new page instead.
void WebStrip::ReplaceIfUnresponsive() {
  const int asked = ++probesSent_;
  const QPointer<WebStrip> self(this);
  page_->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                       [self, asked](const QVariant&) {
                         if (self && !self->gone_) self->probeAnswered_ = asked;
                       });
  QTimer::singleShot(kUnresponsiveMs, this, [this, asked] {
    if (asked != probesSent_ || probeAnswered_ == asked) return;
    ConfinedPage* stuck = page_;
    QWebEngineProfile* stuckProfile = profile_;
    StartPage();
    ConfinedPage::Discard(stuck, stuckProfile);
    LoadAddress();
    RefreshStripAccessibility(this);
  });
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
// one made ahead, or one loaded as its window shows) would lay out at 100 x 30. It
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
