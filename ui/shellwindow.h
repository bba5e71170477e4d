#pragma once

#include <QFrame>
#include <QMargins>
#include <QSize>

namespace qingyou {

// What the program's three windows share: a fixed outer size (frame and
// title bar included), a place in the middle of the screen, no minimise or
// maximise box, destruction on close, and Esc as a close request.
//
// Under X11 the fixed size (equal minimum and maximum in WM_NORMAL_HINTS) is
// what takes maximising away; openbox, for one, ignores the Motif hints'
// minimise and maximise bits and keeps a minimise button on every normal
// window. That button is made inert: a minimise the window manager makes is
// undone at once, while one the program asks for itself (showMinimized())
// stands.
class ShellWindow : public QFrame {
  Q_OBJECT

 public:
  // `flags` adds to Qt::Window; `outer` includes whatever frame the window
  // manager draws.
  ShellWindow(QSize outer, Qt::WindowFlags flags);

  // Shows the window and makes it the active one. The request is made again
  // when the window first paints if it did not take by then: without a
  // window manager, a window whose making took long (the web engine's)
  // can miss the first one.
  void ShowActivated();
  // An open window brought back: restored when minimised, then raised and
  // activated.
  void ShowAgain();

 signals:
  // The window has accepted a close request; it is hidden and will be
  // destroyed once control is back in the event loop.
  void closed();

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Once the window manager's frame is known, shrinks the client area so the
  // outer size stays as laid out, and centres the framed window once more.
  void FitToFrame();

  QSize outer_;
  QMargins fittedFrame_;
  bool activationPending_ = false;
};

// Title bar with system menu and close box, nothing else.
inline constexpr Qt::WindowFlags kTitledWindowFlags =
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

}  // namespace qingyou
