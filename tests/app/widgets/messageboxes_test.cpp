/*
 * Tests the program's message boxes: the info box's caption, plain text, single Ok button,
 * modality and lack of an owner; that ShowInfoBox blocks until its box is dismissed; and the
 * runtime error box's icon and text.
 */
#include "app/widgets/messageboxes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include "tests/app/apptestsupport.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"

namespace qingyou {
namespace {

using testing::ModalBoxDismisser;

TEST(MessageBoxes, InfoBoxHasItsCaptionOneOkButtonNoIconAndNoOwner) {
  // The GBK input's CR LF must come out as one newline.
  const auto box = MakeInfoBox(Utf8ToGbk("第一行\r\n<b>第二行</b>"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
  // Plain text, one line per CR LF; markup is shown, not interpreted.
  EXPECT_EQ(box->text(), QStringLiteral("第一行\n<b>第二行</b>"));
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(box->parentWidget(), nullptr);
}

TEST(MessageBoxes, ShowInfoBoxReturnsOnceTheBoxIsDismissed) {
  // ShowInfoBox does not return until its box is dismissed, so the dismisser must exist before the
  // call.
  const ModalBoxDismisser dismisser;
  ShowInfoBox(Utf8ToGbk("悬浮模式设置成功"));
  ASSERT_TRUE(dismisser.Seen().seen);
  EXPECT_EQ(dismisser.Seen().text, QStringLiteral("悬浮模式设置成功"));
  // Once dismissed, no modal box is left behind.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(MessageBoxes, RuntimeErrorBoxHasTheErrorIconAndNoOwner) {
  const auto box = MakeRuntimeErrorBox(RuntimeErrorText(4, Utf8ToGbk("下标")));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("错误"));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  // Code 4 and message "下标" are laid out between blank lines, ending with a newline.
  EXPECT_EQ(box->text(), QStringLiteral("运行时出错!\n\n错误代码：4\n\n错误信息：下标\n"));
  EXPECT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(box->parentWidget(), nullptr);
}

}  // namespace
}  // namespace qingyou
