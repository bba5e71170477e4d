#include "search/fetchcancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "search/fetchpage.h"
#include "search/onsearchclicked.h"
#include "search/songsite.h"
#include "search/vectorresultlist.h"
#include "tests/search/fetchtestsupport.h"
#include "tests/support/polluntil.h"
#include "tests/support/resultpage.h"
#include "tests/support/scriptedserver.h"

namespace qingyou {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Connection;
using testing::PollUntil;
using testing::ResponseHead;
using testing::ResultPage;
using testing::ScriptedServer;
using testing::SongRow;

// Well past the half second a cancel may take, and well short of the limits.
constexpr auto kPeerCloseLimit = 10s;

struct HoldCase {
  const char* name;
  // What the server does with the connection until the client goes away.
  bool sendsHead;
  bool dripsBody;
};

class FetchCancelTest : public testing::ProxylessTest,
                        public ::testing::WithParamInterface<HoldCase> {};

// A cancel from another thread ends the fetch soon, whether the server holds
// back the whole answer, has sent only the head, or drips the body, and the
// connection is closed: the server sees its peer go.
TEST_P(FetchCancelTest, CancelFromAnotherThreadEndsTheFetchAndClosesTheConnection) {
  const HoldCase& c = GetParam();
  std::atomic<bool> peerClosed{false};
  ScriptedServer server([&](Connection& connection) {
    if (c.sendsHead) connection.Send(ResponseHead(1'000'000));
    if (c.dripsBody) {
      const auto until = Clock::now() + kPeerCloseLimit;
      while (Clock::now() < until && connection.Send("<p>drip</p>")) {
        std::this_thread::sleep_for(20ms);
      }
      peerClosed = true;  // the send failed: the client is gone
      return;
    }
    peerClosed = connection.WaitForPeerClose(kPeerCloseLimit);
  });
  FetchCancel cancel;
  FetchOptions options = testing::TestLimits();
  options.cancel = &cancel;

  Clock::time_point cancelledAt;
  std::thread canceller([&] {
    // Cancels once the server has the request, so the fetch is under way.
    while (server.Requests().empty()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);
    cancelledAt = Clock::now();
    cancel.Cancel();
  });
  const FetchResult result =
      FetchPageWithEnd(Text::FromBytes(server.Origin() + "/sfc.aspx?key=a&kind=1"), options);
  const auto ended = Clock::now();
  canceller.join();

  EXPECT_EQ(result.end, FetchEnd::Cancelled);
  // libcurl looks at its transfer-info callback only once a second while no
  // bytes come; the cancel must not wait for that.
  EXPECT_LT(ended - cancelledAt, 500ms);
  if (c.dripsBody) {
    EXPECT_EQ(std::string(result.body.view()).substr(0, 11), "<p>drip</p>");
  }
  EXPECT_TRUE(PollUntil([&] { return peerClosed.load(); }, kPeerCloseLimit));
}

INSTANTIATE_TEST_SUITE_P(Holds, FetchCancelTest,
                         ::testing::Values(HoldCase{"NothingSent", false, false},
                                           HoldCase{"HeadOnly", true, false},
                                           HoldCase{"BodyDripping", true, true}),
                         [](const ::testing::TestParamInfo<HoldCase>& shown) {
                           return std::string(shown.param.name);
                         });

using FetchCancelEdges = testing::ProxylessTest;

TEST_F(FetchCancelEdges, CancelWhileTheConnectionIsNotAnsweredEndsTheFetch) {
  testing::UnansweredListener listener;
  ASSERT_TRUE(listener.full());
  FetchCancel cancel;
  FetchOptions options = testing::TestLimits();
  options.cancel = &cancel;
  std::atomic<bool> started{false};
  Clock::time_point cancelledAt;
  std::thread canceller([&] {
    while (!started) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(200ms);
    cancelledAt = Clock::now();
    cancel.Cancel();
  });
  started = true;
  const FetchResult result = FetchPageWithEnd(
      Text::FromBytes("http://127.0.0.1:" + std::to_string(listener.port()) + "/"), options);
  const auto ended = Clock::now();
  canceller.join();
  EXPECT_EQ(result.end, FetchEnd::Cancelled);
  EXPECT_LT(ended - cancelledAt, 500ms);
}

TEST_F(FetchCancelEdges, ATokenCancelledBeforehandEndsTheFetchBeforeItConnects) {
  ScriptedServer server([](Connection& connection) { connection.Send(ResponseHead(0)); });
  FetchCancel cancel;
  cancel.Cancel();
  FetchOptions options = testing::TestLimits();
  options.cancel = &cancel;
  const FetchResult result = FetchPageWithEnd(Text::FromBytes(server.Origin() + "/"), options);
  EXPECT_EQ(result.end, FetchEnd::Cancelled);
  EXPECT_TRUE(result.body.empty());
  EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(FetchCancelEdges, AnUncancelledTokenLeavesTheFetchAsItIs) {
  ScriptedServer server([](Connection& connection) {
    const std::string body = "whole page";
    connection.Send(ResponseHead(body.size()) + body);
  });
  FetchCancel cancel;
  FetchOptions options = testing::TestLimits();
  options.cancel = &cancel;
  const FetchResult result = FetchPageWithEnd(Text::FromBytes(server.Origin() + "/"), options);
  EXPECT_EQ(result.end, FetchEnd::Complete);
  EXPECT_EQ(std::string(result.body.view()), "whole page");
}

// The song links have arrived, the rest of the page has not: a cancelled
// search lists none of them, since its list is no longer wanted.
TEST_F(FetchCancelEdges, ACancelledSearchAddsNoLineEvenWhenLinksHadArrived) {
  std::atomic<bool> linksSent{false};
  ScriptedServer server([&](Connection& connection) {
    const std::string links = ResultPage(SongRow("http://127.0.0.1", "11", "song 11") +
                                         SongRow("http://127.0.0.1", "22", "song 22"));
    connection.Send(ResponseHead(links.size() + 1'000'000) + links);
    linksSent = true;
    (void)connection.WaitForPeerClose(kPeerCloseLimit);
  });
  FetchCancel cancel;
  FetchOptions options = testing::TestLimits();
  options.cancel = &cancel;
  std::thread canceller([&] {
    while (!linksSent) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);
    cancel.Cancel();
  });
  VectorResultList list;
  list.AddItem(Text("left from before"), 1, Text("left from before"));
  OnSearchClicked(Text("a"), list, SongSite{Text::FromBytes(server.Origin())}, options);
  canceller.join();
  EXPECT_TRUE(list.items().empty());
}

}  // namespace
}  // namespace qingyou
