/*
 * Builds the program's icon from one bundled image per pixel size, 16 through 256.
 */
#include "app/programicon.h"

#include <QSize>
#include <QString>

namespace qingyou {

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    // The size fills both placeholders, so 32 gives the path with "32x32".
    icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/qingyou.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

}  // namespace qingyou
