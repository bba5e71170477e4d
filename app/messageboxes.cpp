/*
 * Builds the program's modal message boxes (plain text, one OK button) and sends runtime errors to
 * them. InstallRuntimeErrorBox makes ShowRuntimeErrorBox the reporter and keeps the reporter it
 * replaced, which is used whenever no QApplication exists to show a box.
 */
#include "app/messageboxes.h"

#include <QApplication>

#include "app/gbk.h"
#include "app/shelltexts.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"

namespace qingyou {

namespace {

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const Text& caption,
                                     const Text& text) {
  auto box = std::make_unique<QMessageBox>(icon, ToQString(caption), ToQStringLines(text),
                                           QMessageBox::Ok);
  // Texts come from the program, never markup: show them as they are.
  box->setTextFormat(Qt::PlainText);
  // Blocks input to every window of the program until the box is closed.
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

RuntimeErrorReporter g_fallbackReporter = nullptr;

void ShowRuntimeErrorBox(const Text& message) {
  // Also covers a null or core-only application: qobject_cast gives nullptr for both.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    if (g_fallbackReporter != nullptr) g_fallbackReporter(message);
    return;
  }
  MakeRuntimeErrorBox(message)->exec();
}

}  // namespace

std::unique_ptr<QMessageBox> MakeInfoBox(const Text& text) {
  return MakeBox(QMessageBox::NoIcon, InfoBoxCaption(), text);
}

void ShowInfoBox(const Text& text) {
  MakeInfoBox(text)->exec();
}

std::unique_ptr<QMessageBox> MakeRuntimeErrorBox(const Text& message) {
  return MakeBox(QMessageBox::Critical, ErrorBoxCaption(), message);
}

void InstallRuntimeErrorBox() {
  const RuntimeErrorReporter previous = SetRuntimeErrorReporter(&ShowRuntimeErrorBox);
  // A second install gets ShowRuntimeErrorBox back as `previous`; keeping it would make the
  // fallback call itself.
  if (previous != &ShowRuntimeErrorBox) g_fallbackReporter = previous;
}

}  // namespace qingyou
