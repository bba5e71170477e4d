#include "app/runtimeerrorrelay.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <cstdio>

#include "tests/app/apptestsupport.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"

namespace qingyou {
namespace {

using testing::ModalBoxDismisser;
using testing::SeenBox;

// What start-up does when the main window cannot be made: the box, then the
// process ends with -1 once the user has dismissed it.
TEST(RuntimeErrorRelayDeathTest, FatalErrorShowsTheBoxThenEndsWithMinusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallRuntimeErrorBox();
        const ModalBoxDismisser dismisser([](const SeenBox& seen) {
          std::fprintf(stderr, "box up: caption %d icon %d text %d owner %d modal %d\n",
                       seen.caption == QStringLiteral("错误"), seen.icon == QMessageBox::Critical,
                       seen.text == QStringLiteral("运行时出错!\n\n错误信息：载入启动窗口失败\n"),
                       seen.hasParent, seen.modality == Qt::ApplicationModal);
        });
        RaiseRuntimeError(0, Utf8ToGbk("载入启动窗口失败"));
      },
      ::testing::ExitedWithCode(255), "box up: caption 1 icon 1 text 1 owner 0 modal 1");
}

}  // namespace
}  // namespace qingyou
