/*
 * Tests OpenPrivateModule and the PrivateModule wrapper against sample modules built in several
 * variants: only a module whose table matches this build's size and version may open, whether
 * beside the program under modules/ or at the build path, and each refusal must be explained on
 * stderr, which is captured around every open.
 */
#include "text/privatemodule.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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
  // Size and version are this build's SampleTable's, which the good module's table carries; the
  // other variants differ in one of them or lack the entry symbol.
  info.size = sizeof(SampleTable);
  info.version = testing::kSampleVersion;
  return info;
}

const SampleTable* Open(const PrivateModuleInfo& info) {
  // The cast relies on OpenPrivateModule having matched info's size and version, taken from
  // SampleTable, against the module's table head.
  return reinterpret_cast<const SampleTable*>(OpenPrivateModule(info));
}

TEST(OpenPrivateModule, TakesOnlyAModuleOfThisBuildNextToTheProgramOrAtTheBuildPath) {
  struct Case {
    const char* name;
    PrivateModuleInfo info;
    bool opens;
  };
  // The last case shows that a module rejected beside the program does not end the search: the
  // copy at the build path still opens.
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
    // Success must print nothing, even after first rejecting a module beside the program.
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
  // A second Get gives the same pointer, so the table is opened once and kept.
  EXPECT_EQ(good.Get(), first);

  PrivateModule<SampleTable> missing(Info("libnowhere.so"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(missing.Get(), nullptr);
  EXPECT_EQ(missing.Get(), nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // find and rfind agree only when the message appears at most once, so a Get after a failure must
  // not try and print again; the next check rules out zero.
  EXPECT_EQ(said.find("cannot load"), said.rfind("cannot load")) << "tried twice:\n" << said;
  EXPECT_NE(said.find("cannot load"), std::string::npos);
}

// Tables of other layouts than the sample modules': the info takes each one's
// size and version from the type.
struct LaterLayout {
  static constexpr std::uint32_t kVersion = testing::kSampleVersion + 1;
  ModuleTableHead head;
  int answer = 0;
};
struct LargerTable {
  static constexpr std::uint32_t kVersion = testing::kSampleVersion;
  SampleTable table;
  std::uint64_t extra = 0;
};
// Guarantees LargerTable really differs in size, so the larger-table case tests a size mismatch.
static_assert(sizeof(LargerTable) > sizeof(SampleTable));

template <class Table>
PrivateModuleInfo SampleInfoFor(const char* fileName, const char* buildPath) {
  return MakePrivateModuleInfo<Table>("sample", "QingyouSampleTable", "modules", fileName,
                                      buildPath);
}

TEST(MakePrivateModuleInfo, TakesTheTablesLayoutAndNoBuildPathWhenItIsEmpty) {
  struct Case {
    const char* name;
    PrivateModuleInfo info;
    bool opens;
    int placesTried;  // when it does not open
  };
  // An empty build path must count as none: with libnowhere.so only one place is tried, just as
  // with nullptr.
  const Case cases[] = {
      {"the table's layout, next to the program",
       SampleInfoFor<SampleTable>("libsample_good.so", ""), true, 0},
      {"the build path", SampleInfoFor<SampleTable>("libnowhere.so", QINGYOU_SAMPLE_BUILD_PATH),
       true, 0},
      {"an empty build path is none", SampleInfoFor<SampleTable>("libnowhere.so", ""), false, 1},
      {"a null build path is none", SampleInfoFor<SampleTable>("libnowhere.so", nullptr), false, 1},
      {"another layout version", SampleInfoFor<LaterLayout>("libsample_good.so", ""), false, 1},
      {"a larger table", SampleInfoFor<LargerTable>("libsample_good.so", ""), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    const SampleTable* table = Open(c.info);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(table != nullptr, c.opens) << said;
    // A module that opened printed nothing, so only failures have places to count.
    if (table != nullptr) continue;
    // One line per place tried, each after a line break and two spaces.
    int tried = 0;
    for (std::size_t at = said.find("\n  "); at != std::string::npos;
         at = said.find("\n  ", at + 1)) {
      ++tried;
    }
    EXPECT_EQ(tried, c.placesTried) << said;
  }
}

}  // namespace
}  // namespace qingyou
