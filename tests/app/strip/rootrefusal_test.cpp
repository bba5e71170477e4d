#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QStringList>
#include <QWidget>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "app/strip/stripengine.h"
#include "tests/app/strip/enginemapped.h"

// Started as a menu entry starts the program: the sandbox switches that the
// test harness sets for root are taken away before the application is made.

namespace qingyou {
namespace {

TEST(EngineFlags, TheProgramsSwitchesComeFirstAndTheUsersStillWin) {
  const struct {
    const char* user;
    const char* flags;
  } cases[] = {
      {"", "--audio-buffer-size=512 --disable-features=HardwareMediaKeyHandling"},
      {"--foo", "--audio-buffer-size=512 --disable-features=HardwareMediaKeyHandling --foo"},
      {"--audio-buffer-size=512",
       "--disable-features=HardwareMediaKeyHandling --audio-buffer-size=512"},
      {"--audio-buffer-size=2048",
       "--audio-buffer-size=512 --disable-features=HardwareMediaKeyHandling "
       "--audio-buffer-size=2048"},
      // The engine keeps the last --disable-features: the user's gets ours.
      {"--disable-features=Foo --bar",
       "--audio-buffer-size=512 --disable-features=HardwareMediaKeyHandling,Foo --bar"},
      {"--disable-features=A --disable-features=B",
       "--audio-buffer-size=512 --disable-features=A "
       "--disable-features=HardwareMediaKeyHandling,B"},
      {"--disable-features=",
       "--audio-buffer-size=512 --disable-features=HardwareMediaKeyHandling"},
      {"--disable-features=Foo,HardwareMediaKeyHandling",
       "--audio-buffer-size=512 --disable-features=Foo,HardwareMediaKeyHandling"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    EXPECT_EQ(EngineFlags(QByteArray(c.user)).toStdString(), std::string(c.flags));
  }
}

TEST(EngineSandboxRefuses, OnlyRootWithTheSandboxLeftOn) {
  struct Case {
    const char* name;
    unsigned uid;
    bool disableSandboxSet;
    QStringList switches;
    bool refuses;
  };
  const Case cases[] = {
      {"an ordinary user", 1000, false, {}, false},
      {"root", 0, false, {}, true},
      {"root with QTWEBENGINE_DISABLE_SANDBOX", 0, true, {}, false},
      {"root with --no-sandbox", 0, false, {QStringLiteral("--no-sandbox")}, false},
      {"root with -no-sandbox", 0, false, {QStringLiteral("-no-sandbox")}, false},
      {"root with --no-sandbox=1", 0, false, {QStringLiteral("--no-sandbox=1")}, false},
      {"root with other switches",
       0,
       false,
       {QStringLiteral("qingyou"), QStringLiteral("--audio-buffer-size=512"),
        QStringLiteral("--no-sandboxes"), QStringLiteral("no-sandbox")},
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EngineSandboxRefuses(c.uid, c.disableSandboxSet, c.switches), c.refuses) << c.name;
  }
}

// The engine would print one line and end the process as it starts; the
// program must neither warm it up after a search nor vanish at the
// double-click, but say why in its fatal error box.
TEST(BrowserStripLoader, AsRootWithTheSandboxOnWarmsNothingAndSaysWhyItCannotPlay) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root: the engine's sandbox accepts this user";
  StripEngine engine;
  for (int step = 1; step <= 4; ++step) {
    EXPECT_FALSE(engine.WarmStep()) << "step " << step;
  }
  EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
  EXPECT_EQ(testing::ProcessMaps().find("libQt6WebEngine"), std::string::npos);

  QWidget player;
  // The default reporter writes the fatal error to standard error in UTF-8.
  EXPECT_EXIT((void)engine.Create(&player), ::testing::ExitedWithCode(255), "root .*普通用户");
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
