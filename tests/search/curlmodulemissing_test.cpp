// Built as the installed program is (it looks for the client module only at
// its installed place beside the program), but run from the build tree, where
// nothing is there: the search must give up quietly, not crash.
#include <gtest/gtest.h>

#include "search/curlloader.h"
#include "search/fetchpage.h"
#include "tests/support/loopbackserver.h"

namespace qingyou {
namespace {

TEST(CurlModuleMissing, FetchReturnsEmptyAsNotFetchedWithoutContactingTheServer) {
  testing::LoopbackServer server;
  server.Serve("/page", "a page that a working fetch would return", "text/html");
  ASSERT_TRUE(server.Start());

  EXPECT_EQ(LoadCurl(), nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const FetchResult result =
        FetchPageWithEnd(Text::FromBytes(server.Url("/page")), FetchOptions{});
    EXPECT_EQ(result.end, FetchEnd::NotFetched) << "attempt " << attempt;
    EXPECT_TRUE(result.body.empty()) << "attempt " << attempt;
  }
  EXPECT_TRUE(FetchPage(Text::FromBytes(server.Url("/page"))).empty());
  // The fetches are synchronous: a request that was sent has arrived by now.
  EXPECT_EQ(server.Total(), 0);
}

}  // namespace
}  // namespace qingyou
