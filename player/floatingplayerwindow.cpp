#include "player/floatingplayerwindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>
#include <memory>

#include "ui/gbk.h"
#include "ui/shelltexts.h"

namespace qingyou {

FloatingPlayerWindow::FloatingPlayerWindow()
    // Not Qt::Tool: the window keeps its own taskbar entry.
    : ShellWindow(kOuterSize, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FloatingPlayerWindow"));
  // Without a window manager's frame the window draws a thin one itself.
  setFrameStyle(QFrame::WinPanel | QFrame::Raised);
  // It has no caption to show; a screen reader still names it.
  setAccessibleName(ToQString(ProgramName()));
}

FloatingPlayerWindow* FloatingPlayerWindow::Create(const StripFactory& makeStrip) {
  std::unique_ptr<FloatingPlayerWindow> window(new FloatingPlayerWindow());
  BrowserStrip* strip = MakePlayerStrip(makeStrip, window.get());
  if (strip == nullptr) return nullptr;
  // The whole area inside the frame: the laid-out strip is a pixel shorter
  // than that, and the band under it would show the window's background.
  strip->setGeometry(window->contentsRect());
  window->strip_ = strip;
  return window.release();
}

void FloatingPlayerWindow::resizeEvent(QResizeEvent* event) {
  ShellWindow::resizeEvent(event);
  if (strip_ != nullptr) strip_->setGeometry(contentsRect());
}

void FloatingPlayerWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    ShellWindow::mousePressEvent(event);
    return;
  }
  event->accept();
  drag_ = Drag::Pressed;
  pressedAt_ = event->globalPosition().toPoint();
  grabOffset_ = pressedAt_ - frameGeometry().topLeft();
}

void FloatingPlayerWindow::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::None || !(event->buttons() & Qt::LeftButton)) {
    drag_ = Drag::None;
    ShellWindow::mouseMoveEvent(event);
    return;
  }
  event->accept();
  const QPoint pointer = event->globalPosition().toPoint();
  if (drag_ == Drag::Pressed) {
    if ((pointer - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // A window manager moves the window as if its title bar had been
    // grabbed, from here on; without one (or one that cannot) the window
    // follows the pointer itself, the point grabbed under the pointer.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
      drag_ = Drag::None;
      return;
    }
    drag_ = Drag::Moving;
  }
  move(pointer - grabOffset_);
}

void FloatingPlayerWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) drag_ = Drag::None;
  ShellWindow::mouseReleaseEvent(event);
}

}  // namespace qingyou
