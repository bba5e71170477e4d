#include "app/windows/shell.h"

#include <QApplication>

#include "player/player.h"
#include "ui/xpstyle.h"

namespace qingyou {

Shell::Shell(Player& player, std::function<MainWindow*()> makeMain)
    : player_(player), makeMain_(std::move(makeMain)) {
  connect(&player_, &Player::windowsChanged, this, &Shell::EndWhenNoneLeft);
  // The program ends by its own rule, not when the last visible window
  // closes: a closing message box must not end it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

Shell::~Shell() {
  closing_ = true;
  delete main_;
}

bool Shell::OpenMain() {
  if (main_ != nullptr) {
    main_->ShowAgain();
    return true;
  }
  MainWindow* window = makeMain_ ? makeMain_() : nullptr;
  if (window == nullptr) return false;
  main_ = window;
  connect(window, &ShellWindow::closed, this, [this, window] { ForgetMain(window); });
  connect(window, &QObject::destroyed, this, [this, window] { ForgetMain(window); });
  // The main window's created event: all controls exist, nothing is shown.
  ApplyXpStyle(kProgramXpScheme);
  window->ShowActivated();
  return true;
}

bool Shell::AnyWindowOpen() const {
  return main_ != nullptr || player_.AnyWindowOpen();
}

void Shell::ForgetMain(const MainWindow* window) {
  // A window already closed, or one that replaced it, is not this one.
  if (main_ != window) return;
  main_ = nullptr;
  if (closing_) return;
  // Nobody is left to read the lines of a search still running.
  if (mainClosed_) mainClosed_();
  EndWhenNoneLeft();
}

void Shell::EndWhenNoneLeft() {
  if (closing_ || !loopRunning_ || AnyWindowOpen()) return;
  QCoreApplication::exit(0);
}

int Shell::Run() {
  if (!AnyWindowOpen()) return 0;
  loopRunning_ = true;
  const int code = QApplication::exec();
  loopRunning_ = false;
  return code;
}

}  // namespace qingyou
