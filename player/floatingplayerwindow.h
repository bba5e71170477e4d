#pragma once

#include <QPoint>
#include <QSize>

#include "player/stripfactory.h"
#include "ui/shellwindow.h"

namespace qingyou {

// The floating-mode player: a bare browser strip filling a thin raised frame,
// no title bar, above ordinary windows, still in the taskbar. Dragged with
// the left button anywhere on it, the disabled strip included; Esc closes it.
// A press becomes a drag only once the pointer has moved Qt's drag distance
// with the button still down: a short click (a touchpad tap) is a plain
// click, and never leaves a window manager's move waiting for a release that
// has already happened.
class FloatingPlayerWindow final : public ShellWindow {
  Q_OBJECT

 public:
  static constexpr QSize kOuterSize{260, 45};

  // A new hidden window with a blank, disabled strip from `makeStrip`;
  // nullptr when the strip cannot be made.
  [[nodiscard]] static FloatingPlayerWindow* Create(const StripFactory& makeStrip);

  [[nodiscard]] BrowserStrip* Strip() const { return strip_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  FloatingPlayerWindow();

  // Where a drag stands: a left press seen, the window moving itself, or
  // neither (also once a window manager has taken the move over).
  enum class Drag { None, Pressed, Moving };

  BrowserStrip* strip_ = nullptr;
  Drag drag_ = Drag::None;
  // Where the left button went down, on the screen.
  QPoint pressedAt_;
  // Where the pointer grabbed the window, from its outer top-left corner.
  QPoint grabOffset_;
};

}  // namespace qingyou
