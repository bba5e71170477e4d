/*
 * Table-driven tests of ShouldUseXcb, which gets the display variable, the platform variable and
 * the argument list, and answers whether to pick xcb. The cases pick xcb only with a non-empty
 * display, an unset or empty platform variable, and no -platform or --platform argument.
 */
#include "app/desktop/platform.h"

#include <gtest/gtest.h>

#include <vector>

namespace qingyou {
namespace {

struct PlatformCase {
  const char* name;
  const char* display;
  const char* qpaPlatform;
  std::vector<const char*> args;
  bool xcb;
};

class ShouldUseXcbTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(ShouldUseXcbTest, Decides) {
  // argv[0] is the program name, so each case's arguments start at index 1, as on a real command
  // line.
  std::vector<const char*> argv{"qingyou"};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  EXPECT_EQ(ShouldUseXcb(GetParam().display, GetParam().qpaPlatform, static_cast<int>(argv.size()),
                         argv.data()),
            GetParam().xcb);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, ShouldUseXcbTest,
    ::testing::Values(
        PlatformCase{"XDisplayAlone", ":0", nullptr, {}, true},
        PlatformCase{"XDisplayWithEmptyPlatformVariable", ":1", "", {}, true},
        PlatformCase{"NoDisplay", nullptr, nullptr, {}, false},
        PlatformCase{"EmptyDisplay", "", nullptr, {}, false},
        PlatformCase{"UserChoseWayland", ":0", "wayland", {}, false},
        PlatformCase{"UserChoseOffscreen", ":0", "offscreen", {}, false},
        PlatformCase{"PlatformArgument", ":0", nullptr, {"-platform", "wayland"}, false},
        PlatformCase{"DoubleDashPlatformArgument", ":0", nullptr, {"--platform", "vnc"}, false},
        PlatformCase{"OtherArgumentsDoNotCount", ":0", nullptr, {"-style", "fusion"}, true}),
    [](const ::testing::TestParamInfo<PlatformCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qingyou
