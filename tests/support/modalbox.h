#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>

namespace qingyou::testing {

// What a message box looked like while it was up.
struct SeenBox {
  bool seen = false;
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::WindowModality modality = Qt::NonModal;
  bool hasParent = true;
  int buttons = 0;
};

// From construction on, watches (from the event loop) for the next message
// box on screen, modal or not; records it, lets `whileShown` look at the
// program meanwhile, then presses Return through the box's window, as a user
// would. Gives up after `timeoutMs`, so a box that never comes fails the
// test instead of hanging it.
class ModalBoxDismisser {
 public:
  explicit ModalBoxDismisser(std::function<void(const SeenBox&)> whileShown = {},
                             int timeoutMs = 30000);
  ModalBoxDismisser(const ModalBoxDismisser&) = delete;
  ModalBoxDismisser& operator=(const ModalBoxDismisser&) = delete;

  [[nodiscard]] const SeenBox& Seen() const { return seen_; }
  // Serves events until a box was dismissed or the time ran out; whether one
  // was dismissed.
  [[nodiscard]] bool WaitDismissed();

 private:
  void Poll();

  std::function<void(const SeenBox&)> whileShown_;
  SeenBox seen_;
  bool done_ = false;
  int timeoutMs_;
  QTimer poll_;
  QTimer giveUp_;
};

// Runs `action` with a dismisser watching, then waits for the box it opens
// (which may come after `action` returns). The box's text, or an empty string
// when none came within `timeoutMs`.
QString DismissNextModalBox(const std::function<void()>& action, int timeoutMs = 10000);

}  // namespace qingyou::testing
