/*
 * Builds the program's message boxes through one shared maker, which sets the icon, caption, text
 * and a single OK button, shows the text as plain text and makes the box modal to the whole
 * program.
 */
#include "app/widgets/messageboxes.h"

#include "text/codepage.h"
#include "ui/gbk.h"
#include "ui/shelltexts.h"

namespace qingyou {

namespace {

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const Text& caption,
                                     const Text& text) {
  auto box = std::make_unique<QMessageBox>(icon, ToQString(caption), ToQStringLines(text),
                                           QMessageBox::Ok);
  // Texts come from the program, never markup: show them as they are.
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeInfoBox(const Text& text) {
  return MakeBox(QMessageBox::NoIcon, InfoBoxCaption(), text);
}

void ShowInfoBox(const Text& text) {
  // exec blocks until the box is dismissed, and the temporary unique_ptr deletes the box at the
  // end of this statement.
  MakeInfoBox(text)->exec();
}

std::unique_ptr<QMessageBox> MakeRuntimeErrorBox(const Text& message) {
  return MakeBox(QMessageBox::Critical, ErrorBoxCaption(), message);
}

}  // namespace qingyou
