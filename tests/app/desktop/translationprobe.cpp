// Prints the text of the info box's button as the program shows it under the
// locale of its environment, one line of UTF-8.
#include <QApplication>
#include <QPushButton>
#include <cstdio>

#include "app/desktop/translations.h"
#include "app/widgets/messageboxes.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qingyou::LoadQtTranslations(app);
  const auto box = qingyou::MakeInfoBox("x");
  const QAbstractButton* ok = box->button(QMessageBox::Ok);
  if (ok == nullptr) return 1;
  std::printf("%s\n", ok->text().toUtf8().constData());
  return 0;
}
