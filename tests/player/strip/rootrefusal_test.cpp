#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QStringList>
#include <QWidget>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "player/strip/stripengine.h"
#include "tests/player/strip/enginemapped.h"

// Started as a menu entry starts the program: the sandbox switches that the
// test harness sets for root are taken away before the application is made.

namespace qingyou {
namespace {

TEST(EngineFlags, TheProgramsSwitchesComeFirstAndTheUsersStillWin) {
  // The program's plain switches, and its lists when the user has none.
  const std::string webrtc = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  const std::string lowEnd = "--enable-low-end-device-mode";
  const std::string plain = webrtc + " " + lowEnd;
  const std::string features = "--disable-features=HardwareMediaKeyHandling";
  const std::string blink = "--disable-blink-features=WebTransport";
  const struct {
    std::string user;
    std::string flags;
  } cases[] = {
      {"", plain + " " + features + " " + blink},
      {"--foo", plain + " " + features + " " + blink + " --foo"},
      {"--audio-buffer-size=512",
       plain + " " + features + " " + blink + " --audio-buffer-size=512"},
      {lowEnd + " --disable-low-end-device-mode",
       webrtc + " " + features + " " + blink + " " + lowEnd + " --disable-low-end-device-mode"},
      {"--force-webrtc-ip-handling-policy=default",
       plain + " " + features + " " + blink + " --force-webrtc-ip-handling-policy=default"},
      // The engine keeps the last list of a name: the user's gets ours.
      {"--disable-features=Foo --bar",
       plain + " " + blink + " --disable-features=HardwareMediaKeyHandling,Foo --bar"},
      {"--disable-features=A --disable-features=B",
       plain + " " + blink + " --disable-features=A --disable-features=HardwareMediaKeyHandling,B"},
      {"--disable-features=", plain + " " + blink + " " + features},
      {"--disable-features=Foo,HardwareMediaKeyHandling",
       plain + " " + blink + " --disable-features=Foo,HardwareMediaKeyHandling"},
      {"--disable-blink-features=Foo --disable-features=Bar",
       plain + " --disable-blink-features=WebTransport,Foo "
               "--disable-features=HardwareMediaKeyHandling,Bar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    EXPECT_EQ(EngineFlags(QByteArray::fromStdString(c.user)).toStdString(), c.flags);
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
