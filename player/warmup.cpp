#include "player/warmup.h"

#include "ui/accessiblewindows.h"
#include "ui/shellwindow.h"

namespace qingyou {

WarmUp::WarmUp(Parts parts, bool spareWindow, int spareLifetimeMs)
    : parts_(std::move(parts)), spareWindow_(spareWindow), spareExpiry_(new QTimer(this)) {
  spareExpiry_->setSingleShot(true);
  spareExpiry_->setInterval(spareLifetimeMs);
  connect(spareExpiry_, &QTimer::timeout, this, [this] { delete spare_.data(); });
}

WarmUp::~WarmUp() {
  delete spare_.data();
}

void WarmUp::After(int delayMs) {
  if (warming_) return;
  warming_ = true;
  QTimer::singleShot(delayMs, this, &WarmUp::Step);
}

void WarmUp::Step() {
  const WindowId next = parts_.nextWindow();
  if (parts_.wanted() && !(spare_ != nullptr && spareId_ == next)) {
    if (parts_.warmStep()) {
      QTimer::singleShot(0, this, &WarmUp::Step);
      return;
    }
    if (spareWindow_) MakeSpareWindow();
  }
  warming_ = false;
}

void WarmUp::MakeSpareWindow() {
  // One spare at most: one of the other kind is of no use until the mode
  // changes back.
  delete spare_.data();
  const WindowId id = parts_.nextWindow();
  ShellWindow* window = parts_.makeWindow(id);
  if (window == nullptr) return;
  // Shown off the screen, so that the engine's view makes its drawing
  // surfaces now instead of when the user is waiting for the song.
  window->setAttribute(Qt::WA_DontShowOnScreen);
  window->show();
  spare_ = window;
  spareId_ = id;
  spareExpiry_->start();
}

ShellWindow* WarmUp::Take(WindowId id) {
  if (spare_ == nullptr || spareId_ != id) return nullptr;
  ShellWindow* window = spare_.data();
  spare_.clear();
  spareExpiry_->stop();
  window->hide();
  window->setAttribute(Qt::WA_DontShowOnScreen, false);
  // Assistive technology was told that the window is invisible while it was
  // kept off the screen, and would keep that: asked afresh, the window is
  // shown the ordinary way.
  RenewAccessibleObject(window);
  return window;
}

}  // namespace qingyou
