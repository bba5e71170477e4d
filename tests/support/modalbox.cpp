/*
 * Polls every 5 ms from the event loop for a message box on screen, records what it shows, runs
 * the caller's look, then presses Return on it. A single-shot timer ends the watch at the time
 * limit, and WaitDismissed serves events until either path sets done_.
 */
#include "tests/support/modalbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWindow>

#include "tests/support/waituntil.h"

namespace qingyou::testing {

namespace {

// The message box on screen: the active modal one, else any visible one (a
// web page's alert need not be application modal).
QMessageBox* VisibleBox() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    // A box counts only once it has a window handle, since Return is sent through that window.
    if (box->isVisible() && box->windowHandle() != nullptr) return box;
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box != nullptr && box->isVisible() && box->windowHandle() != nullptr) return box;
  }
  return nullptr;
}

}  // namespace

ModalBoxDismisser::ModalBoxDismisser(std::function<void(const SeenBox&)> whileShown, int timeoutMs)
    : whileShown_(std::move(whileShown)), timeoutMs_(timeoutMs) {
  poll_.setInterval(5);
  QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
  poll_.start();
  giveUp_.setSingleShot(true);
  QObject::connect(&giveUp_, &QTimer::timeout, [this] {
    poll_.stop();
    done_ = true;
  });
  giveUp_.start(timeoutMs);
}

bool ModalBoxDismisser::WaitDismissed() {
  (void)WaitUntil([this] { return done_; }, timeoutMs_);
  return seen_.seen;
}

void ModalBoxDismisser::Poll() {
  QMessageBox* box = VisibleBox();
  if (box == nullptr) return;
  // Stopping both timers first means only the first box found is recorded, and a late time-out no
  // longer sets done_.
  poll_.stop();
  giveUp_.stop();
  seen_.seen = true;
  seen_.caption = box->windowTitle();
  seen_.text = box->text();
  seen_.icon = box->icon();
  seen_.modality = box->windowModality();
  seen_.hasParent = box->parentWidget() != nullptr;
  seen_.buttons = static_cast<int>(box->buttons().size());
  if (whileShown_) whileShown_(seen_);
  QTest::keyClick(box->windowHandle(), Qt::Key_Return);
  done_ = true;
}

QString DismissNextModalBox(const std::function<void()>& action, int timeoutMs) {
  // The dismisser starts polling before action runs, so a box that action opens with its own event
  // loop is still found from inside that loop.
  ModalBoxDismisser dismisser({}, timeoutMs);
  action();
  return dismisser.WaitDismissed() ? dismisser.Seen().text : QString();
}

}  // namespace qingyou::testing
