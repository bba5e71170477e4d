#include "text/privatemodule.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/text/privatemodule_sample.h"

namespace qingyou {
namespace {

using testing::SampleTable;

// The sample modules are built into modules/ beside this test, as the
// program's are beside it; QINGYOU_SAMPLE_BUILD_PATH is the one built
// elsewhere.
PrivateModuleInfo Info(const char* fileName, const char* buildPath = nullptr) {
  PrivateModuleInfo info;
  info.what = "sample";
  info.fromBindir = "modules";
  info.fileName = fileName;
  info.buildPath = buildPath;
  info.entrySymbol = "QingyouSampleTable";
  info.size = sizeof(SampleTable);
  info.version = testing::kSampleVersion;
  return info;
}

const SampleTable* Open(const PrivateModuleInfo& info) {
  return reinterpret_cast<const SampleTable*>(OpenPrivateModule(info));
}

TEST(OpenPrivateModule, TakesOnlyAModuleOfThisBuildNextToTheProgramOrAtTheBuildPath) {
  struct Case {
    const char* name;
    PrivateModuleInfo info;
    bool opens;
  };
  const Case cases[] = {
      {"this build, next to the program", Info("libsample_good.so"), true},
      {"this build, only at the build path", Info("libnowhere.so", QINGYOU_SAMPLE_BUILD_PATH),
       true},
      {"another layout version", Info("libsample_version.so"), false},
      {"a larger table", Info("libsample_size.so"), false},
      {"no entry", Info("libsample_noentry.so"), false},
      {"not there", Info("libnowhere.so"), false},
      {"another build next to the program, this one at the build path",
       Info("libsample_version.so", QINGYOU_SAMPLE_BUILD_PATH), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    const SampleTable* table = Open(c.info);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.opens) {
      ASSERT_NE(table, nullptr) << said;
      EXPECT_EQ(table->answer, 42);
      EXPECT_TRUE(said.empty()) << said;
    } else {
      EXPECT_EQ(table, nullptr);
      EXPECT_NE(said.find("cannot load the sample module"), std::string::npos) << said;
    }
  }
}

TEST(PrivateModule, OpensOnceAndNeverTriesAgainAfterFailing) {
  PrivateModule<SampleTable> good(Info("libsample_good.so"));
  const SampleTable* first = good.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(good.Get(), first);

  PrivateModule<SampleTable> missing(Info("libnowhere.so"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(missing.Get(), nullptr);
  EXPECT_EQ(missing.Get(), nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("cannot load"), said.rfind("cannot load")) << "tried twice:\n" << said;
  EXPECT_NE(said.find("cannot load"), std::string::npos);
}

}  // namespace
}  // namespace qingyou
