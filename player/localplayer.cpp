/*
 * Runs both player windows in the program's own process, one slot per display mode, and tracks the
 * window of the last song. Play opens its mode's window (the open one shown again, the warm-up's
 * spare, or a new one), points the strip at the address, names it and has the media watch follow
 * that strip. Forget clears a slot when its window closes or is destroyed. Pause, resume, stop and
 * raise act only while the song's window still holds its slot.
 */
#include "player/localplayer.h"

#include <QUrl>
#include <new>

#include "player/floatingplayerwindow.h"
#include "player/playerwindow.h"
#include "player/warmup.h"
#include "ui/gbk.h"

namespace qingyou {
namespace {

// Past the new window's first sound: making a spare meanwhile would hold up
// the song's start, which runs on the same thread.
constexpr int kWarmAfterPlayerMs = 500;

// Index into windows_: 0 for Windowed, 1 for Floating.
std::size_t Slot(DisplayMode mode) {
  return mode == DisplayMode::Windowed ? 0 : 1;
}

DisplayMode ModeOf(WindowId id) {
  return id == WindowId::FloatingPlayer ? DisplayMode::Floating : DisplayMode::Windowed;
}

}  // namespace

LocalPlayer::LocalPlayer(Options options)
    : options_(std::move(options)),
      media_([this](const PageMedia& media) { emit mediaChanged(media); }) {
  // These defaults call engine_, which is declared before options_ and so is already built when
  // they run.
  if (!options_.makeStrip) {
    options_.makeStrip = [this](QWidget* parent) { return engine_.Create(parent); };
  }
  if (!options_.warmStep) options_.warmStep = [this] { return engine_.WarmStep(); };
  if (options_.warmUp) {
    WarmUp::Parts parts;
    parts.warmStep = options_.warmStep;
    parts.makeWindow = [this](WindowId id) { return Make(ModeOf(id)); };
    parts.nextWindow = [this] {
      return PlayerWindowId(options_.nextMode ? options_.nextMode() : DisplayMode::Windowed);
    };
    // No spare is made once the destructor has started closing everything.
    parts.wanted = [this] { return !closingAll_ && (!options_.wanted || options_.wanted()); };
    warmUp_ = std::make_unique<qingyou::WarmUp>(std::move(parts), options_.spareWindow);
  }
}

LocalPlayer::~LocalPlayer() {
  // Set first so that Forget, reached as each window is destroyed, emits no windowsChanged from a
  // dying player.
  closingAll_ = true;
  media_.Follow(nullptr);
  for (ShellWindow* window : windows_) delete window;
  // The spare window, then (last, as a member) the engine.
  warmUp_.reset();
}

// Only allocation failure is caught here; then, as when the strip cannot be made, the result is
// nullptr.
ShellWindow* LocalPlayer::Make(DisplayMode mode) {
  try {
    if (mode == DisplayMode::Windowed) return PlayerWindow::Create(options_.makeStrip);
    return FloatingPlayerWindow::Create(options_.makeStrip);
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

bool LocalPlayer::Open(DisplayMode mode) {
  if (ShellWindow* open = Window(mode)) {
    open->ShowAgain();
    return true;
  }
  ShellWindow* window = nullptr;
  if (warmUp_) window = warmUp_->Take(PlayerWindowId(mode));
  if (window == nullptr) window = Make(mode);
  if (window == nullptr) return false;
  windows_[Slot(mode)] = window;
  // Both signals go to Forget: closed clears the slot as soon as the close is accepted, and
  // destroyed covers a window deleted without closing; Forget ignores whichever comes second.
  connect(window, &ShellWindow::closed, this, [this, mode, window] { Forget(mode, window); });
  connect(window, &QObject::destroyed, this, [this, mode, window] { Forget(mode, window); });
  window->ShowActivated();
  // The new window took the spare; the next one gets its own once this
  // one's song plays.
  WarmUp(kWarmAfterPlayerMs);
  emit windowsChanged();
  return true;
}

void LocalPlayer::Forget(DisplayMode mode, const ShellWindow* window) {
  // A window already closed, or one that replaced it, is not this one.
  if (windows_[Slot(mode)] != window) return;
  windows_[Slot(mode)] = nullptr;
  // What the desktop is told stops at once, not at the next ask.
  if (window == songWindow_) media_.Follow(nullptr);
  if (!closingAll_) emit windowsChanged();
}

bool LocalPlayer::SetStripAddress(DisplayMode mode, const Text& url) {
  BrowserStrip* strip = Strip(mode);
  if (strip == nullptr) return false;
  strip->SetAddress(QUrl(ToQString(url)));
  return true;
}

bool LocalPlayer::Play(const PlayRequest& request) {
  // A window that could not be made shows up when its address is set.
  (void)Open(request.mode);
  // False only when no window of the mode is open, since the strip comes from that window.
  if (!SetStripAddress(request.mode, request.address)) return false;
  songMode_ = request.mode;
  songWindow_ = Window(request.mode);
  Name(request);
  media_.Follow(Strip(request.mode));
  return true;
}

void LocalPlayer::Name(const PlayRequest& request) {
  const QString title = ToQString(request.title);
  Window(request.mode)->setAccessibleDescription(title);
  Strip(request.mode)->setAccessibleName(title);
}

bool LocalPlayer::AnyWindowOpen() const {
  return windows_[0] != nullptr || windows_[1] != nullptr;
}

bool LocalPlayer::SongWindowOpen() const {
  // The song's window counts as open only while it still fills its mode's slot; once it is closed
  // or replaced by a newer window of that mode, this is false.
  return songMode_ && songWindow_ != nullptr && Window(*songMode_) == songWindow_;
}

void LocalPlayer::Resume() {
  if (SongWindowOpen()) media_.Play();
}

void LocalPlayer::Pause() {
  if (SongWindowOpen()) media_.Pause();
}

void LocalPlayer::Stop() {
  if (SongWindowOpen()) Window(*songMode_)->close();
}

bool LocalPlayer::Raise() {
  if (!SongWindowOpen()) return false;
  // Open finds the window in its slot and only shows it again, so Raise never makes a window.
  return Open(*songMode_);
}

void LocalPlayer::CloseAll() {
  for (const DisplayMode mode : {DisplayMode::Floating, DisplayMode::Windowed}) {
    if (ShellWindow* window = Window(mode)) window->close();
  }
}

void LocalPlayer::WarmUp(int delayMs) {
  if (warmUp_) warmUp_->After(delayMs);
}

ShellWindow* LocalPlayer::Window(DisplayMode mode) const {
  return windows_[Slot(mode)];
}

PlayerWindow* LocalPlayer::Windowed() const {
  // The cast assumes the Windowed slot holds a PlayerWindow, which is what Make creates for that
  // mode.
  return static_cast<PlayerWindow*>(Window(DisplayMode::Windowed));
}

FloatingPlayerWindow* LocalPlayer::Floating() const {
  return static_cast<FloatingPlayerWindow*>(Window(DisplayMode::Floating));
}

BrowserStrip* LocalPlayer::Strip(DisplayMode mode) const {
  if (mode == DisplayMode::Windowed) return Windowed() != nullptr ? Windowed()->Strip() : nullptr;
  return Floating() != nullptr ? Floating()->Strip() : nullptr;
}

ShellWindow* LocalPlayer::Spare() const {
  return warmUp_ ? warmUp_->Spare() : nullptr;
}

}  // namespace qingyou
