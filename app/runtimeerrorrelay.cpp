#include "app/runtimeerrorrelay.h"

#include <QApplication>
#include <QThread>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "app/widgets/messageboxes.h"
#include "text/runtimeerror.h"
#include "text/text.h"

namespace qingyou {

namespace {

RuntimeErrorReporter g_fallbackReporter = nullptr;

// An error raised off the GUI thread, waiting to be shown.
std::mutex g_relayMutex;
std::optional<Text> g_relayed;

// Widgets belong to the GUI thread: another thread hands its error over and
// waits for good. The GUI thread ends the process once the box is dismissed.
[[noreturn]] void RelayToGuiThread(const Text& message, QCoreApplication* app) {
  {
    const std::lock_guard lock(g_relayMutex);
    g_relayed = message;
  }
  QMetaObject::invokeMethod(app, &ShowRelayedRuntimeError, Qt::QueuedConnection);
  std::mutex idle;
  std::condition_variable neverSignalled;
  std::unique_lock lock(idle);
  for (;;) neverSignalled.wait(lock);
}

void ShowRuntimeErrorBox(const Text& message) {
  QCoreApplication* app = QCoreApplication::instance();
  if (qobject_cast<QApplication*>(app) == nullptr) {
    if (g_fallbackReporter != nullptr) g_fallbackReporter(message);
    return;
  }
  if (QThread::currentThread() != app->thread()) RelayToGuiThread(message, app);
  MakeRuntimeErrorBox(message)->exec();
}

}  // namespace

void ShowRelayedRuntimeError() {
  std::optional<Text> message;
  {
    const std::lock_guard lock(g_relayMutex);
    message.swap(g_relayed);
  }
  if (!message) return;
  MakeRuntimeErrorBox(*message)->exec();
  std::_Exit(-1);
}

void InstallRuntimeErrorBox() {
  const RuntimeErrorReporter previous = SetRuntimeErrorReporter(&ShowRuntimeErrorBox);
  if (previous != &ShowRuntimeErrorBox) g_fallbackReporter = previous;
}

}  // namespace qingyou
