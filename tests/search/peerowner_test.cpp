// Who answers a connection on this machine, read from the kernel's socket
// tables, and the fetch that refuses another user's answer before it sends
// a byte.
#include "search/peerowner.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "search/fetchpage.h"
#include "search/onsearchclicked.h"
#include "search/vectorresultlist.h"
#include "tests/support/scopedenv.h"
#include "tests/support/uidlistener.h"

namespace qingyou {
namespace {

TcpEnd End(const char* ip, int port) {
  const std::optional<TcpEnd> end = ParseTcpEnd(ip, port);
  EXPECT_TRUE(end.has_value()) << ip;
  return end.value_or(TcpEnd{});
}

// Rows as a little-endian kernel writes them: 127.0.0.1 is 0100007F.
constexpr const char* kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:4A65 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "1 1\n"
    "   1: 0100007F:4A65 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1001        0 "
    "2 1\n"
    "   2: 0100007F:D431 0100007F:4A65 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "3 1\n"
    "   3: 0200007F:4A65 0100007F:D432 01 00000000:00000000 00:00000000 00000000  1002        0 "
    "4 1\n"
    "garbage line\n";
constexpr const char* kTable6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid\n"
    "   0: 0000000000000000FFFF00000100007F:4A65 0000000000000000FFFF00000100007F:D433 01 "
    "00000000:00000000 00:00000000 00000000  1003\n"
    "   1: 00000000000000000000000001000000:4A65 00000000000000000000000001000000:D434 06 "
    "00000000:00000000 00:00000000 00000000  1004\n";

TEST(PeerSocketUid, FindsTheSocketAtTheFarEndConnectedToTheNearOne) {
  struct Case {
    const char* name;
    const char* table;
    TcpEnd near;
    TcpEnd far;
    std::optional<unsigned> uid;
  };
  const Case cases[] = {
      {"AcceptedSocketNotTheListener", kTable, End("127.0.0.1", 0xD431), End("127.0.0.1", 0x4A65),
       1001},
      {"OtherLoopbackAddress", kTable, End("127.0.0.1", 0xD432), End("127.0.0.2", 0x4A65), 1002},
      {"OwnEndIsNotThePeer", kTable, End("127.0.0.1", 0x4A65), End("127.0.0.1", 0xD431), 1000},
      {"NoSuchConnection", kTable, End("127.0.0.1", 0xD499), End("127.0.0.1", 0x4A65), {}},
      {"MappedInTheIpv6Table", kTable6, End("127.0.0.1", 0xD433), End("::ffff:127.0.0.1", 0x4A65),
       1003},
      {"Ipv6ClosingStateCounts", kTable6, End("::1", 0xD434), End("::1", 0x4A65), 1004},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeerSocketUid(c.table, c.near, c.far), c.uid) << c.name;
  }
}

TEST(LoginUidMin, ReadsEveryBaseTheShadowToolsRead) {
  EXPECT_EQ(LoginUidMin("UID_MIN 500\n"), 500U);
  EXPECT_EQ(LoginUidMin("# UID_MIN 5\nUID_MIN\t01750\n"), 1000U);
  EXPECT_EQ(LoginUidMin("UID_MIN 0x1F4\n"), 500U);
  EXPECT_EQ(LoginUidMin("UID_MIN lots\n"), 1000U);
  EXPECT_EQ(LoginUidMin(""), 1000U);
}

TEST(IsLoopbackEnd, OnlyThisMachinesLoopback) {
  EXPECT_TRUE(IsLoopbackEnd(End("127.0.0.1", 1)));
  EXPECT_TRUE(IsLoopbackEnd(End("127.9.9.9", 1)));
  EXPECT_TRUE(IsLoopbackEnd(End("::1", 1)));
  EXPECT_TRUE(IsLoopbackEnd(End("::ffff:127.0.0.1", 1)));
  EXPECT_FALSE(IsLoopbackEnd(End("10.0.0.1", 1)));
  EXPECT_FALSE(IsLoopbackEnd(End("::ffff:10.0.0.1", 1)));
  EXPECT_FALSE(IsLoopbackEnd(End("::2", 1)));
}

std::string UrlOf(int port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/sfc.aspx?key=%E7%88%B1&kind=1";
}

FetchOptions Quick() {
  FetchOptions options;
  options.totalTimeout = std::chrono::seconds(5);
  options.connectTimeout = std::chrono::seconds(5);
  return options;
}

// The user's own server is asked as usual: the request reaches it.
TEST(FetchPeerCheck, TheUsersOwnServerGetsTheRequest) {
  const testing::ProxylessEnvironment proxyless;
  testing::UidListener listener;
  ASSERT_GT(listener.Port(), 0);
  const FetchResult result = FetchPageWithEnd(Text::FromBytes(UrlOf(listener.Port())), Quick());
  EXPECT_NE(result.end, FetchEnd::PeerRefused);
  EXPECT_GT(listener.Received(), 0);
}

// Another user's server on loopback is refused before a byte goes to it; a
// search that meets one ends the program with the refusal, naming the uid.
TEST(FetchPeerCheck, AnotherUsersServerIsRefusedBeforeAByteIsSent) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another uid";
  const testing::ProxylessEnvironment proxyless;
  constexpr unsigned kOther = 47011;
  {
    testing::UidListener listener(kOther);
    ASSERT_GT(listener.Port(), 0);
    const FetchResult result = FetchPageWithEnd(Text::FromBytes(UrlOf(listener.Port())), Quick());
    EXPECT_EQ(result.end, FetchEnd::PeerRefused);
    EXPECT_EQ(result.refusedUid, kOther);
    EXPECT_EQ(result.refusedPeer, "127.0.0.1:" + std::to_string(listener.Port()));
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(listener.Received(), 0) << "bytes were sent to another user's server";
  }
  testing::UidListener listener(kOther);
  ASSERT_GT(listener.Port(), 0);
  const SongSite site{Text::FromBytes("http://127.0.0.1:" + std::to_string(listener.Port()))};
  EXPECT_EXIT(
      {
        VectorResultList list;
        OnSearchClicked(Text(""), list, site, Quick());
      },
      ::testing::ExitedWithCode(255), "uid 47011");
}

}  // namespace
}  // namespace qingyou
