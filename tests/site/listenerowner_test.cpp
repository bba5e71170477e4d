/*
 * Tests the pieces that tell who owns a TCP listener. ListenerUids reads the text of a kernel TCP
 * table and returns the uids of the rows listening on a port reachable at an address.
 * JudgeListeners sorts such uids into none, trusted or another user, given the user's uid and a
 * uid minimum. UidMin reads that minimum from login.defs text. FindListenerOwner is then checked
 * against a real socket this process listens on.
 */
#include "site/listenerowner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qingyou::site {
namespace {

// Google Test appends the returned name to each instance's test name, so every case needs a
// distinct name made of letters, digits and underscores.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

TableAddress Address(const char* text) {
  sockaddr_in ipv4{};
  ipv4.sin_family = AF_INET;
  if (inet_pton(AF_INET, text, &ipv4.sin_addr) == 1) {
    return *ToTableAddress(reinterpret_cast<const sockaddr&>(ipv4));
  }
  sockaddr_in6 ipv6{};
  ipv6.sin6_family = AF_INET6;
  EXPECT_EQ(inet_pton(AF_INET6, text, &ipv6.sin6_addr), 1) << text;
  return *ToTableAddress(reinterpret_cast<const sockaddr&>(ipv6));
}

// Rows write the port as four hex digits: 18765 is 0x494D, so it shows as ":494D", and the
// OtherPort case's 494E is 18766.
constexpr int kPort = 18765;  // 494D

const std::string kTcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";
const std::string kTcp6Header =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A row of the IPv4 table: local address and port, state, uid.
std::string Tcp(const std::string& local, const std::string& state, unsigned uid) {
  // The uid is the eighth whitespace-separated field, and state 0A is the kernel's listening
  // state; the other fields are fixed filler.
  return "   0: " + local + " 00000000:0000 " + state +
         " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) +
         "        0 4242 1 0000000000000000 100 0 0 10 0\n";
}

// Each 32-bit word of the IPv6 address is written in host order, so on a little-endian machine ::1
// reads 00000000000000000000000001000000.
std::string Tcp6(const std::string& local, const std::string& state, unsigned uid) {
  return "   1: " + local + " 00000000000000000000000000000000:0000 " + state +
         " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) +
         "        0 4243 1 0000000000000000 100 0 0 10 0\n";
}

// uids holds the expected result in row order: RootAndSystemAccountsAreListedToo expects {0, 110}
// because the uid 0 row comes first.
struct TableCase {
  const char* name;
  std::string table;  // header included
  const char* address;
  std::vector<unsigned> uids;
};

// Rows as a little-endian kernel writes them: 127.0.0.1 is 0100007F.
const TableCase kTableCases[] = {
    {"Ipv4Loopback", kTcpHeader + Tcp("0100007F:494D", "0A", 1001), "127.0.0.1", {1001}},
    {"Ipv4Wildcard", kTcpHeader + Tcp("00000000:494D", "0A", 1002), "127.0.0.1", {1002}},
    {"Ipv6Wildcard",
     kTcp6Header + Tcp6("00000000000000000000000000000000:494D", "0A", 1003),
     "127.0.0.1",
     {1003}},
    {"Ipv4MappedLoopback",
     kTcp6Header + Tcp6("0000000000000000FFFF00000100007F:494D", "0A", 1004),
     "127.0.0.1",
     {1004}},
    {"Ipv4MappedWildcard",
     kTcp6Header + Tcp6("0000000000000000FFFF000000000000:494D", "0A", 1005),
     "127.0.0.1",
     {1005}},
    {"Ipv6LoopbackForIpv6",
     kTcp6Header + Tcp6("00000000000000000000000001000000:494D", "0A", 1006),
     "::1",
     {1006}},
    {"Ipv6WildcardForIpv6",
     kTcp6Header + Tcp6("00000000000000000000000000000000:494D", "0A", 1007),
     "::1",
     {1007}},
    {"RootAndSystemAccountsAreListedToo",
     kTcpHeader + Tcp("0100007F:494D", "0A", 0) + Tcp("00000000:494D", "0A", 110),
     "127.0.0.1",
     {0, 110}},
    {"OtherLoopbackAddress", kTcpHeader + Tcp("0200007F:494D", "0A", 1001), "127.0.0.1", {}},
    {"OtherPort", kTcpHeader + Tcp("0100007F:494E", "0A", 1001), "127.0.0.1", {}},
    // A connection to the port, not a listener.
    {"Established", kTcpHeader + Tcp("0100007F:494D", "01", 1001), "127.0.0.1", {}},
    {"Ipv6LoopbackForIpv4",
     kTcp6Header + Tcp6("00000000000000000000000001000000:494D", "0A", 1001),
     "127.0.0.1",
     {}},
    {"Ipv4WildcardForIpv6", kTcpHeader + Tcp("00000000:494D", "0A", 1001), "::1", {}},
    {"Ipv4LoopbackForIpv6", kTcpHeader + Tcp("0100007F:494D", "0A", 1001), "::1", {}},
    {"UnreadableLinesAreSkipped",
     kTcpHeader + "garbage\n   0: 0100007F 00000000:0000 0A x y z 1001\n" +
         "   0: 0100007G:494D 00000000:0000 0A 0:0 0:0 0 1001\n" +
         "   0: 0100007F:494D 00000000:0000 0A 0:0 0:0 0 uid\n" + Tcp("0100007F:494D", "0A", 1008),
     "127.0.0.1",
     {1008}},
    {"EmptyTable", "", "127.0.0.1", {}},
};

// Google Test calls this to print a failing parameter, so a failure shows the case name instead of
// a dump of the table's bytes.
void PrintTo(const TableCase& c, std::ostream* out) {
  *out << c.name;
}

class ListenerUidsTest : public testing::TestWithParam<TableCase> {};

TEST_P(ListenerUidsTest, FindsTheListenersAConnectionCanReach) {
  // The rows are fixed text, and a big-endian kernel would write the same addresses in a different
  // byte order, so they would not match.
  if constexpr (std::endian::native != std::endian::little) {
    GTEST_SKIP() << "the rows are written as a little-endian kernel writes them";
  }
  // Comparing whole vectors checks the order and the count of uids, not only that the right ones
  // are present.
  EXPECT_EQ(ListenerUids(GetParam().table, Address(GetParam().address), kPort), GetParam().uids);
}

INSTANTIATE_TEST_SUITE_P(Rows, ListenerUidsTest, testing::ValuesIn(kTableCases),
                         CaseName<TableCase>);

struct JudgeCase {
  const char* name;
  std::vector<unsigned> uids;
  ListenerOwner::Kind kind;
  unsigned uid;  // for kOtherUser
};

// The user is 1500; ordinary users start at 1000.
const JudgeCase kJudgeCases[] = {
    {"Nobody", {}, ListenerOwner::Kind::kNone, 0},
    {"Own", {1500}, ListenerOwner::Kind::kTrusted, 0},
    {"Root", {0}, ListenerOwner::Kind::kTrusted, 0},
    {"SystemAccount", {999}, ListenerOwner::Kind::kTrusted, 0},
    {"OtherUser", {1000}, ListenerOwner::Kind::kOtherUser, 1000},
    {"OtherUserBesideOwn", {1500, 0, 1501}, ListenerOwner::Kind::kOtherUser, 1501},
    {"OverflowUid", {65534}, ListenerOwner::Kind::kOtherUser, 65534},
};

void PrintTo(const JudgeCase& c, std::ostream* out) {
  *out << c.name;
}

class JudgeListenersTest : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeListenersTest, TrustsOnlyTheUserAndSystemAccounts) {
  // The user is 1500 and the minimum is 1000, so 999 counts as a system account and is trusted,
  // while 1000 is already another user's uid.
  const ListenerOwner owner = JudgeListeners(GetParam().uids, 1500, 1000);
  EXPECT_EQ(owner.kind, GetParam().kind);
  // OtherUserBesideOwn expects 1501, the one uid that is neither the user's own nor below 1000;
  // uid is only compared when the kind is kOtherUser.
  if (GetParam().kind == ListenerOwner::Kind::kOtherUser) {
    EXPECT_EQ(owner.uid, GetParam().uid);
  }
}

INSTANTIATE_TEST_SUITE_P(Owners, JudgeListenersTest, testing::ValuesIn(kJudgeCases),
                         CaseName<JudgeCase>);

TEST(UidMinTest, ReadsUidMinInEveryBaseLoginDefsAllowsAndFallsBackTo1000) {
  struct Case {
    const char* loginDefs;
    unsigned uidMin;
  };
  const Case cases[] = {
      {"# UID_MIN 10\nUID_MAX\t\t60000\nUID_MIN\t\t\t 500\n", 500},
      {"UID_MIN 01750\n", 1000},
      {"UID_MIN 0x1F4\n", 500},
      {"UID_MIN 0X1f4\n", 500},
      {"UID_MIN 0\n", 0},
      {"UID_MIN 0999\n", 1000},
      {"UID_MIN 0x\n", 1000},
      {"SYS_UID_MIN 100\n", 1000},
      {"UID_MIN many\n", 1000},
      {"", 1000},
  };
  // The cases show the number is read in C's bases: 01750 is octal for 1000, not decimal 1750, and
  // 0x1F4 is 500. A commented-out line and SYS_UID_MIN are not taken. Invalid octal such as 0999,
  // a bare 0x, a word, or no entry at all gives 1000.
  for (const Case& c : cases) EXPECT_EQ(UidMin(c.loginDefs), c.uidMin) << c.loginDefs;
}

// A listener of this process, bound to `address`, as the kernel's own table
// lists it: the rows are read in the machine's byte order.
class OwnListener {
 public:
  // Binding port 0 lets the kernel choose a free port, and getsockname writes the bound address
  // back into the same structure, which is where the port is read from.
  explicit OwnListener(const char* address) {
    sockaddr_in6 ipv6{};
    sockaddr_in ipv4{};
    sockaddr* bound = nullptr;
    socklen_t size = 0;
    if (inet_pton(AF_INET, address, &ipv4.sin_addr) == 1) {
      ipv4.sin_family = AF_INET;
      bound = reinterpret_cast<sockaddr*>(&ipv4);
      size = sizeof ipv4;
    } else if (inet_pton(AF_INET6, address, &ipv6.sin6_addr) == 1) {
      ipv6.sin6_family = AF_INET6;
      bound = reinterpret_cast<sockaddr*>(&ipv6);
      size = sizeof ipv6;
    } else {
      // Text that is neither address family leaves port_ at 0.
      return;
    }
    fd_ = socket(bound->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || bind(fd_, bound, size) != 0 || listen(fd_, 1) != 0 ||
        getsockname(fd_, bound, &size) != 0) {
      // Any failure here also leaves port_ at 0, so the test skips instead of failing on a machine
      // without, say, IPv6.
      return;
    }
    port_ = ntohs(bound->sa_family == AF_INET ? ipv4.sin_port : ipv6.sin6_port);
  }
  OwnListener(const OwnListener&) = delete;
  OwnListener& operator=(const OwnListener&) = delete;
  // The socket stays open for the object's whole scope, so it is listed in the kernel's table
  // while FindListenerOwner runs.
  ~OwnListener() {
    if (fd_ >= 0) close(fd_);
  }

  // 0 when it could not listen.
  [[nodiscard]] int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct OwnCase {
  const char* name;
  const char* listening;
  const char* connecting;
};

// A wildcard listener, including the IPv6 "::", must be found when the connection goes to
// 127.0.0.1.
const OwnCase kOwnCases[] = {
    {"Ipv4Loopback", "127.0.0.1", "127.0.0.1"},
    {"Ipv4Wildcard", "0.0.0.0", "127.0.0.1"},
    {"Ipv6Wildcard", "::", "127.0.0.1"},
    {"Ipv6Loopback", "::1", "::1"},
};

void PrintTo(const OwnCase& c, std::ostream* out) {
  *out << c.name;
}

class FindListenerOwnerTest : public testing::TestWithParam<OwnCase> {};

TEST_P(FindListenerOwnerTest, FindsThisProcesssListenerInTheKernelsTables) {
  const OwnListener listener(GetParam().listening);
  if (listener.Port() == 0) GTEST_SKIP() << "cannot listen on " << GetParam().listening;
  const ListenerOwner owner = FindListenerOwner(Address(GetParam().connecting), listener.Port());
  // The listener belongs to this process's own uid, so it is expected to be judged trusted.
  EXPECT_EQ(owner.kind, ListenerOwner::Kind::kTrusted);
}

INSTANTIATE_TEST_SUITE_P(Addresses, FindListenerOwnerTest, testing::ValuesIn(kOwnCases),
                         CaseName<OwnCase>);

}  // namespace
}  // namespace qingyou::site
