/*
 * Builds the program icon from one resource PNG per requested size, and sets the small window
 * sizes as the icon for all the application's windows.
 */
#include "app/desktop/programicon.h"

#include <QApplication>
#include <QSize>
#include <QString>

namespace qingyou {

QIcon ProgramIcon(std::span<const int> sizes) {
  QIcon icon;
  for (const int size : sizes) {
    // Size 32, for instance, loads ":/icons/hicolor/32x32/apps/qingyou.png".
    icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/qingyou.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

void SetProgramWindowIcon() {
  QApplication::setWindowIcon(ProgramIcon(kWindowIconSizes));
}

}  // namespace qingyou
