#include "app/program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/loopbackserver.h"
#include "tests/support/modalbox.h"
#include "tests/support/scopedenv.h"

namespace qingyou {
namespace {

using testing::ModalBoxDismisser;
using testing::SeenBox;

// What the watcher compares the box with, in the process that runs the
// program.
QString g_expectedText;
const testing::LoopbackServer* g_site = nullptr;

// Runs as the program makes its QApplication: watches for the first box and
// says on stderr what it saw, then dismisses it as a user would.
void WatchForTheBox() {
  // Lives until the process ends, as the program does not return.
  new ModalBoxDismisser([](const SeenBox& seen) {
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(widget) == nullptr) ++windows;
    }
    std::fprintf(stderr,
                 "box up: caption %d icon %d text %d other windows %d variable set %d "
                 "site asked %d\n",
                 seen.caption == QStringLiteral("错误"), seen.icon == QMessageBox::Critical,
                 seen.text == g_expectedText, windows,
                 std::getenv("QINGYOU_SITE_REFUSED") != nullptr, g_site->Total());
    if (seen.text != g_expectedText) {
      std::fprintf(stderr, "box text: %s\n", seen.text.toUtf8().constData());
    }
  });
}

struct RefusalCase {
  const char* name;
  std::string reason;  // as the launcher passes it, UTF-8 if anything
  QString shown;       // the error message in the box
};

const RefusalCase kRefusalCases[] = {
    {"Reason", "127.0.0.1:18765 已被另一位用户（qy-other，uid 1001）的程序占用。",
     QStringLiteral("127.0.0.1:18765 已被另一位用户（qy-other，uid 1001）的程序占用。")},
    {"EmptyReason", "", QStringLiteral("歌曲网站无法使用，本程序无法搜索歌曲。")},
    {"NotUtf8", "\xff\xfe site", QStringLiteral("歌曲网站无法使用，本程序无法搜索歌曲。")},
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<RefusalCase>& param) {
  return param.param.name;
}

// Runs the program as the launcher starts it after refusing the site, with
// `site` as the program's site; ends the process.
void RunRefusedProgram(const RefusalCase& refusal, const testing::LoopbackServer& site) {
  const testing::ScopedEnv refused("QINGYOU_SITE_REFUSED", refusal.reason);
  // No display needed, also when run by hand.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  g_expectedText = QStringLiteral("运行时出错!\n\n错误信息：") + refusal.shown + QLatin1Char('\n');
  g_site = &site;
  qAddPreRoutine(&WatchForTheBox);
  int argc = 1;
  char name[] = "qingyou";
  char* argv[] = {name, nullptr};
  ProgramOptions options;
  options.site = SongSite{Text::FromBytes(site.Origin())};
  options.warmUp = false;
  const int status = RunProgram(
      argc, argv,
      [](Program&) {
        std::fprintf(stderr, "the main window opened\n");
        std::_Exit(3);
      },
      options);
  std::_Exit(status);
}

class SiteRefusedTest : public ::testing::TestWithParam<RefusalCase> {};

// Started by the launcher with the site refused, the program shows why in
// its fatal error box before any window of its own (so before the main
// window's search reaches the site), hands nothing it starts the refusal,
// and ends with -1 once the box is dismissed.
TEST_P(SiteRefusedTest, ShowsTheReasonAndEndsBeforeAnyWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::LoopbackServer site;
  site.Serve("/sfc.aspx", "<html></html>", "text/html");
  ASSERT_TRUE(site.Start());
  EXPECT_EXIT(RunRefusedProgram(GetParam(), site), ::testing::ExitedWithCode(255),
              "box up: caption 1 icon 1 text 1 other windows 0 variable set 0 site asked 0\n");
}

INSTANTIATE_TEST_SUITE_P(Refusals, SiteRefusedTest, ::testing::ValuesIn(kRefusalCases), CaseName);

}  // namespace
}  // namespace qingyou
