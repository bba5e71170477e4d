#include "app/desktop/programicon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace qingyou {
namespace {

// Each size is drawn for itself, not scaled from another: a size missing from
// the build would still give a pixmap, scaled, so the test looks at the
// drawing's own pixels too.
TEST(ProgramIcon, DrawsThePomeloAtEverySizeTheDesktopAsksFor) {
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QPixmap pixmap = icon.pixmap(QSize(size, size));
    ASSERT_EQ(pixmap.size(), QSize(size, size));
    const QImage image = pixmap.toImage();
    // Transparent around the fruit, green peel on its left side.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    const QColor peel = image.pixelColor(size / 4, size * 3 / 5);
    EXPECT_EQ(peel.alpha(), 255);
    EXPECT_GT(peel.green(), peel.red());
    EXPECT_GT(peel.green(), peel.blue() + 60);

    const QImage own(QStringLiteral(":/icons/hicolor/%1x%1/apps/qingyou.png").arg(size));
    ASSERT_FALSE(own.isNull()) << "no " << size << " px drawing in the program";
    // Premultiplied on both sides: the pixmap keeps its pixels that way.
    EXPECT_TRUE(own.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "the " << size << " px icon is not its own drawing";
  }
}

}  // namespace
}  // namespace qingyou
