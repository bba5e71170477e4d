// Each limit of the fetch pinned at its edge with the default options: one
// step inside the limit goes through, one step beyond it is refused. The
// timed limit is moved through the options so that the test is quick.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "search/fetchpage.h"
#include "tests/search/fetchtestsupport.h"
#include "tests/support/scriptedserver.h"

namespace qingyou {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::ScriptedServer;

// Stated here, not read from FetchOptions, so that a changed default fails.
constexpr long kRedirectsFollowed = 10;
constexpr std::size_t kBodyCap = 32u * 1024u * 1024u;
constexpr std::chrono::milliseconds kSlowTransferWindow = 30s;
constexpr std::chrono::milliseconds kConnectTime = 15s;
constexpr std::chrono::milliseconds kTotalTime = 60s;

using FetchBoundsTest = testing::ProxylessTest;

struct RedirectCase {
  const char* name;
  long chain;  // redirects before the page
  FetchEnd end;
  std::string body;
  std::size_t requests;
};

// /hop/N sends the client on to /hop/N-1; /hop/0 is the page.
TEST_F(FetchBoundsTest, TenRedirectsAreFollowedAndTheEleventhIsRefused) {
  ScriptedServer server([](Connection& connection) {
    const std::string& request = connection.request();
    const std::size_t at = request.find("/hop/") + 5;
    const long n = std::stol(request.substr(at, request.find(' ', at) - at));
    if (n == 0) {
      connection.Send("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nlanded");
    } else {
      connection.Send("HTTP/1.0 302 Found\r\nLocation: /hop/" + std::to_string(n - 1) +
                      "\r\nContent-Length: 0\r\n\r\n");
    }
  });
  const RedirectCase cases[] = {
      {"AtTheLimit", kRedirectsFollowed, FetchEnd::Complete, "landed", kRedirectsFollowed + 1},
      // The page is never asked for: the redirect that would lead to it is not followed.
      {"OneBeyond", kRedirectsFollowed + 1, FetchEnd::TooManyRedirects, "", kRedirectsFollowed + 1},
  };
  std::size_t before = 0;
  for (const RedirectCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FetchResult result = FetchPageWithEnd(
        Text::FromBytes(server.Origin() + "/hop/" + std::to_string(c.chain)), FetchOptions{});
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(std::string(result.body.view()), c.body);
    const std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(requests.size() - before, c.requests);
    before = requests.size();
  }
}

struct BoundedBodyCase {
  const char* name;
  std::size_t sent;
  bool contentLength;  // framed by Content-Length, or by the end of the connection
  FetchEnd end;
  std::size_t kept;
};

TEST_F(FetchBoundsTest, BodyIsKeptWholeUpToThirtyTwoMebibytesAndCutThereBeyond) {
  const BoundedBodyCase cases[] = {
      {"ExactlyTheCap", kBodyCap, true, FetchEnd::Complete, kBodyCap},
      {"OneByteMoreWithItsLength", kBodyCap + 1, true, FetchEnd::BodyTooLarge, kBodyCap},
      {"OneByteMoreUntilTheConnectionEnds", kBodyCap + 1, false, FetchEnd::BodyTooLarge, kBodyCap},
  };
  for (const BoundedBodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body(c.sent, 'x');
    // A marker at the cap's edge, so that a body cut a byte early or late shows.
    body[kBodyCap - 1] = 'E';
    ScriptedServer server([&](Connection& connection) {
      std::string head = "HTTP/1.0 200 OK\r\n";
      if (c.contentLength) head += "Content-Length: " + std::to_string(c.sent) + "\r\n";
      connection.Send(head + "\r\n");
      connection.Send(body);
    });
    const FetchResult result =
        FetchPageWithEnd(Text::FromBytes(server.Origin() + "/big"), FetchOptions{});
    EXPECT_EQ(result.end, c.end);
    ASSERT_EQ(result.body.size(), c.kept);
    EXPECT_EQ(result.body.view()[kBodyCap - 1], 'E');
  }
}

// The window itself is too long for a unit test; it is pinned here, and its
// effect is shown below with a short one.
TEST(FetchBounds, SlowTransferWindowIsThirtySeconds) {
  EXPECT_EQ(FetchOptions{}.lowSpeedTime, kSlowTransferWindow);
}

// Too long for a unit test as well; fetchpage_test.cpp shows their effect
// with short ones.
TEST(FetchBounds, ConnectTimeIsFifteenSecondsAndTheWholeFetchSixty) {
  EXPECT_EQ(FetchOptions{}.connectTimeout, kConnectTime);
  EXPECT_EQ(FetchOptions{}.totalTimeout, kTotalTime);
}

struct StallCase {
  const char* name;
  std::chrono::milliseconds window;
  std::string sentBeforeTheStall;  // body bytes
};

TEST_F(FetchBoundsTest, StalledTransferIsGivenUpAfterTheSlowTransferWindowNotBefore) {
  // libcurl measures the speed over the last five seconds or so, checking
  // once a second: bytes just before a stall keep it above 1 byte/s for up to
  // that long, which is the slack allowed after the window.
  constexpr auto kSlack = 6s;
  const StallCase cases[] = {
      {"RightAfterTheHead", 1000ms, ""},
      {"RightAfterTheHeadLongerWindow", 2000ms, ""},
      {"AfterSomeOfTheBody", 1000ms, "some"},
  };
  for (const StallCase& c : cases) {
    SCOPED_TRACE(c.name);
    FetchOptions options;
    options.lowSpeedTime = c.window;
    std::chrono::steady_clock::time_point stalled;
    std::chrono::steady_clock::time_point hungUp;
    bool clientHungUp = false;
    FetchResult result;
    {
      // The server itself would wait 20 s.
      ScriptedServer server([&](Connection& connection) {
        connection.Send("HTTP/1.0 200 OK\r\n\r\n" + c.sentBeforeTheStall);
        stalled = std::chrono::steady_clock::now();
        clientHungUp = connection.WaitForPeerClose(20s);
        hungUp = std::chrono::steady_clock::now();
      });
      result = FetchPageWithEnd(Text::FromBytes(server.Origin() + "/stall"), options);
    }
    EXPECT_EQ(result.end, FetchEnd::TooSlow);
    EXPECT_EQ(std::string(result.body.view()), c.sentBeforeTheStall);
    ASSERT_TRUE(clientHungUp);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(hungUp - stalled);
    EXPECT_GE(waited, c.window) << waited.count() << " ms";
    EXPECT_LE(waited, c.window + kSlack) << waited.count() << " ms";
  }
}

}  // namespace
}  // namespace qingyou
