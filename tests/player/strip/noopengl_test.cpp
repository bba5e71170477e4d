#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstring>
#include <string>
#include <vector>

#include "player/strip/stripengine.h"
#include "tests/player/strip/contextchecks.h"
#include "tests/player/strip/enginemapped.h"

// Run on a display without OpenGL (QT_XCB_GL_INTEGRATION=none), where the
// engine crashes as it starts whether or not the application was asked for
// shared contexts; "--prepared" asks for them.

namespace qingyou {
namespace {

// Searching must go on without strips rather than end in a crash, and
// asking again must not start the engine after all.
TEST(BrowserStripLoader, WithoutOpenGLMakesNoStripAndLoadsNoEngine) {
  const testing::MessageLog log;
  StripEngine engine;
  QWidget player;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(engine.Create(&player), nullptr) << "attempt " << attempt;
  }
  const std::string maps = testing::ProcessMaps();
  ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos);
  EXPECT_EQ(maps.find("libQt6WebEngine"), std::string::npos);
  // Said once for each strip refused, so that it is in the log however late
  // the first player window opens.
  const std::vector<std::string> warnings = log.Containing("browser strip:");
  EXPECT_EQ(warnings.size(), 2u);
  for (const std::string& warning : warnings) {
    EXPECT_NE(warning.find("OpenGL"), std::string::npos) << warning;
  }
}

// The warm-up after a search must not load the engine either, also when the
// application made its (unusable) shared context itself.
TEST(BrowserStripLoader, WithoutOpenGLTheWarmUpLoadsNoEngine) {
  StripEngine engine;
  int steps = 0;
  while (engine.WarmStep()) {
    ASSERT_LT(++steps, 10) << "the warm-up does not end";
  }
  EXPECT_FALSE(engine.WarmStep()) << "a warm-up that ended started again";
  EXPECT_EQ(testing::ProcessMaps().find("libQt6WebEngine"), std::string::npos);
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--prepared") == 0) qingyou::PrepareBrowserStrip();
  }
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
