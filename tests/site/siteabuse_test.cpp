// The site against clients that do not play fair: every test talks to a
// SiteServer in this process through raw sockets, and waits for what proves
// the point with a generous deadline rather than timing anything.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "site/catalogue.h"
#include "site/siteserver.h"
#include "site/uniquefd.h"

namespace qingyou::site {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr const char* kTwoSongs =
    "1000001\t月亮之上\t歌手甲\n"
    "1000002\tLove Song\tSinger B\n";

// Far beyond anything the machine needs however loaded it is: only a fault
// makes a test wait this long.
constexpr seconds kDeadline{30};

UniqueFd ConnectTo(int port, bool blocking = true) {
  UniqueFd sock(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    ADD_FAILURE() << "connect: " << errno;
    return {};
  }
  return sock;
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Everything the server sends until it closes or resets the connection, or
// until `deadline`; `ended` tells which.
std::string ReadToEnd(int fd, Clock::time_point deadline, bool* ended = nullptr) {
  std::string got;
  char buffer[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) == 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (ended != nullptr) *ended = true;
    return got;
  }
  if (ended != nullptr) *ended = false;
  return got;
}

struct Answer {
  int status = 0;
  std::string head;
  std::string body;
};

// The whole answers at the front of `bytes`, each framed by Content-Length.
std::vector<Answer> SplitAnswers(std::string_view bytes) {
  std::vector<Answer> answers;
  for (;;) {
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos || bytes.substr(0, 9).find("HTTP/1.") != 0) break;
    Answer answer;
    answer.head = std::string(bytes.substr(0, headEnd + 4));
    std::from_chars(bytes.data() + 9, bytes.data() + 12, answer.status);
    std::size_t length = 0;
    const std::size_t field = answer.head.find("\r\nContent-Length: ");
    if (field != std::string::npos) {
      const char* from = answer.head.data() + field + 18;
      std::from_chars(from, answer.head.data() + answer.head.size(), length);
    }
    if (bytes.size() < headEnd + 4 + length) break;
    answer.body = std::string(bytes.substr(headEnd + 4, length));
    answers.push_back(std::move(answer));
    bytes.remove_prefix(headEnd + 4 + length);
  }
  return answers;
}

std::string Request(const std::string& target, const std::string& fields = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

class SiteAbuseTest : public testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<SiteServer>(ParseCatalogue(kTwoSongs), "127.0.0.1");
    port_ = server_->Bind(0);
    ASSERT_GT(port_, 0);
    serving_ = std::thread([this] { server_->Run(); });
  }

  void TearDown() override {
    server_->Stop();
    if (serving_.joinable()) serving_.join();
  }

  // The one answer to `request` sent alone on a new connection that asks to
  // be closed after it.
  Answer Fetch(const std::string& request) {
    const UniqueFd sock = ConnectTo(port_);
    EXPECT_TRUE(SendAll(sock.Get(), request));
    const std::vector<Answer> answers =
        SplitAnswers(ReadToEnd(sock.Get(), Clock::now() + kDeadline));
    if (answers.size() != 1) {
      ADD_FAILURE() << answers.size() << " answers to " << request.substr(0, 80);
      return {};
    }
    return answers.front();
  }

  std::unique_ptr<SiteServer> server_;
  int port_ = 0;
  std::thread serving_;
};

// Clients that send their heads a byte at a time neither keep a plain request
// from being answered nor keep their connections past the head's deadline.
TEST_F(SiteAbuseTest, SlowClientsNeitherHoldUpOthersNorKeepTheirConnections) {
  constexpr int kSlow = 16;
  std::vector<UniqueFd> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(ConnectTo(port_));
    ASSERT_TRUE(SendAll(slow.back().Get(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
  }
  std::atomic<bool> trickling = true;
  std::thread trickle([&] {
    // A byte every 200 ms each, for at most the deadline twice over.
    for (int round = 0; trickling && round < 2 * 5 * kDeadline.count(); ++round) {
      for (const UniqueFd& sock : slow) send(sock.Get(), "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  struct StopTrickle {
    std::atomic<bool>& flag;
    std::thread& thread;
    ~StopTrickle() {
      flag = false;
      thread.join();
    }
  } stopTrickle{trickling, trickle};

  {
    const UniqueFd plain = ConnectTo(port_);
    ASSERT_TRUE(SendAll(plain.Get(), Request("/", "Connection: close\r\n")));
    const std::vector<Answer> answers =
        SplitAnswers(ReadToEnd(plain.Get(), Clock::now() + kDeadline));
    ASSERT_EQ(answers.size(), 1u) << "a plain request went unanswered beside slow clients";
    EXPECT_EQ(answers.front().status, 200);
  }

  int closed = 0;
  const Clock::time_point deadline = Clock::now() + kDeadline;
  std::vector<bool> seenClosed(kSlow, false);
  while (closed < kSlow && Clock::now() < deadline) {
    for (int i = 0; i < kSlow; ++i) {
      if (seenClosed[static_cast<std::size_t>(i)]) continue;
      char byte = 0;
      const ssize_t n = recv(slow[static_cast<std::size_t>(i)].Get(), &byte, 1, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        seenClosed[static_cast<std::size_t>(i)] = true;
        ++closed;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(closed, kSlow) << "slow clients kept their connections";
}

// What the site will not hold is refused as soon as it shows, and the
// connection is closed before the client has sent it all.
TEST_F(SiteAbuseTest, RefusesBodiesAndOversizedHeadsBeforeTheyAreAllSent) {
  constexpr std::size_t kTotal = 64u << 20;
  struct Case {
    const char* name;
    std::string start;
    std::string filler;  // repeated up to kTotal bytes
    int status;
  };
  const Case cases[] = {
      {"Body", "POST /sfc.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 67108864\r\n\r\n",
       std::string(4096, 'x'), 413},
      {"ChunkedBody", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       "1000\r\n" + std::string(4096, 'x') + "\r\n", 413},
      {"BodyOnAGet", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 67108864\r\n\r\n",
       std::string(4096, 'x'), 413},
      {"HeaderFields", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n",
       "X-Filler: " + std::string(1000, 'a') + "\r\n", 431},
      {"OneLongField", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: ", std::string(4096, 'a'),
       431},
      {"RequestLine", "GET /", std::string(4096, 'a'), 414},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UniqueFd sock = ConnectTo(port_);
    const timeval sendLimit{kDeadline.count(), 0};
    setsockopt(sock.Get(), SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    std::atomic<std::size_t> sent = 0;
    std::thread writer([&] {
      if (!SendAll(sock.Get(), c.start)) return;
      sent = c.start.size();
      while (sent < kTotal && SendAll(sock.Get(), c.filler)) sent += c.filler.size();
    });
    bool ended = false;
    const std::string answer = ReadToEnd(sock.Get(), Clock::now() + 2 * kDeadline, &ended);
    writer.join();
    EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 " + std::to_string(c.status) + " ")
        << answer.substr(0, 200);
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer.substr(0, 200);
    EXPECT_TRUE(ended) << "the connection stayed open";
    EXPECT_LT(sent.load(), kTotal) << "the server took all of it";
  }
}

// Many ranges in one request get the whole clip once, never a copy per range.
TEST_F(SiteAbuseTest, ManyRangesAreAnsweredWithTheClipOnce) {
  const Answer whole = Fetch(Request("/audio/1000001.wav", "Connection: close\r\n"));
  ASSERT_EQ(whole.status, 200);
  ASSERT_GT(whole.body.size(), 1000u);
  std::string overlapping = "Range: bytes=0-";
  while (overlapping.size() < 7000) overlapping += ",0-";
  struct Case {
    const char* name;
    std::string fields;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"OneRange", "Range: bytes=0-99\r\n", 206, whole.body.substr(0, 100)},
      {"OneSuffixRange", "Range: bytes=-10\r\n", 206, whole.body.substr(whole.body.size() - 10)},
      {"TwoRanges", "Range: bytes=0-99,200-299\r\n", 200, whole.body},
      {"ManyOverlapping", overlapping + "\r\n", 200, whole.body},
      {"TwoRangeFields", "Range: bytes=0-\r\nRange: bytes=0-\r\n", 200, whole.body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = Fetch(Request("/audio/1000001.wav", c.fields + "Connection: close\r\n"));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_LE(answer.body.size(), whole.body.size());
    EXPECT_TRUE(answer.body == c.body) << answer.body.size() << " bytes";
  }
}

// The server's end of the connection whose client end is `client`: the server
// runs in this process, so it is one of this process's own descriptors.
std::optional<int> ServerEndOf(int client, int serverPort) {
  sockaddr_in mine{};
  socklen_t length = sizeof mine;
  if (getsockname(client, reinterpret_cast<sockaddr*>(&mine), &length) != 0) return std::nullopt;
  struct CloseDir {
    void operator()(DIR* dir) const { closedir(dir); }
  };
  const std::unique_ptr<DIR, CloseDir> fds(opendir("/proc/self/fd"));
  if (!fds) return std::nullopt;
  while (const dirent* entry = readdir(fds.get())) {
    int fd = -1;
    const std::string_view name = entry->d_name;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() ||
        fd == client) {
      continue;
    }
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
        local.sin_family == AF_INET && ntohs(local.sin_port) == serverPort &&
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
        peer.sin_port == mine.sin_port) {
      return fd;
    }
  }
  return std::nullopt;
}

// Heads that RFC 9112 has a server refuse, and heads that two readers of the
// same bytes would once have read differently: each gets exactly one answer
// on its connection, whatever bytes follow it, and no answer holds more than
// one copy of the clip.
TEST_F(SiteAbuseTest, HostileHeadsGetOneAnswerEach) {
  const Answer clip = Fetch(Request("/audio/1000001.wav", "Connection: close\r\n"));
  ASSERT_EQ(clip.status, 200);
  const std::string get = "GET / HTTP/1.1\r\nHost: x";
  const std::string second = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string clipGet = "GET /audio/1000001.wav HTTP/1.1\r\nHost: x";
  std::string encodedList = "Range: bytes=0-";
  for (int i = 0; i < 99; ++i) encodedList += "%2C0-";
  // A head of exactly `total` bytes: fields of 1,000 bytes and one to fill up.
  const auto head = [](std::size_t total) {
    std::string text = "GET / HTTP/1.1\r\nHost: x\r\n";
    while (total - text.size() - 2 > 1000) text += "X-Pad: " + std::string(991, 'a') + "\r\n";
    text += "X-End: " + std::string(total - text.size() - 2 - 9, 'a') + "\r\n\r\n";
    return text;
  };
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  const Case cases[] = {
      {"BodyBehindABareLf",
       get + "\nContent-Length: " + std::to_string(second.size()) + "\r\n\r\n" + second, 413},
      {"ChunkedBodyBehindABareLf",
       get + "\nTransfer-Encoding: chunked\r\n\r\n" + "1c\r\n" + second + "\r\n0\r\n\r\n", 413},
      {"PostBodyBehindABareLf", "POST / HTTP/1.1\r\nHost: x\nContent-Length: 28\r\n\r\n" + second,
       413},
      {"RangeListBehindABareLf", clipGet + "\nRange: bytes=0-,0-,0-,0-\r\n\r\n", 200},
      {"RangeListSpeltWithEncodedCommas", clipGet + "\r\n" + encodedList + "\r\n\r\n", 200},
      {"RangeFieldsBehindBareLfs", clipGet + "\nRange: bytes=0-\nRange: bytes=0-\r\n\r\n", 200},
      {"HeadOf16KiB", head(16384), 200},
      {"HeadOneByteOver16KiB", head(16385), 431},
      {"WhitespaceBeforeAColon", get + "\r\nX-A : 1\r\n\r\n", 400},
      {"Http11WithoutHost", "GET / HTTP/1.1\r\n\r\n", 400},
      {"TwoHostFields", get + "\r\nHost: y\r\n\r\n", 400},
      {"ALineWithoutAColon", get + "\r\nNoColonHere\r\n\r\n", 400},
      {"BareCrInAValue", get + "\r\nX-A: a\rb\r\n\r\n", 400},
      {"ControlByteInAName", get + "\r\nX-\x01A: 1\r\n\r\n", 400},
      {"ObsFold", get + "\r\nX-A: 1\r\n  folded\r\n\r\n", 400},
      {"ObsFoldOfARange", clipGet + "\r\nRange: bytes=0-\r\n 9\r\n\r\n", 400},
      {"NulInAValue", get + "\r\nX-A: a" + std::string(1, '\0') + "b\r\n\r\n", 400},
      {"EmptyName", get + "\r\n: 1\r\n\r\n", 400},
      {"SpacesAndBareLfsStillRead", get + "\nX-A:1\nX-B: 2  \n\n", 200},
  };
  ASSERT_EQ(head(16384).size(), 16384u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UniqueFd sock = ConnectTo(port_);
    ASSERT_TRUE(SendAll(sock.Get(), c.bytes));
    shutdown(sock.Get(), SHUT_WR);
    const std::vector<Answer> answers =
        SplitAnswers(ReadToEnd(sock.Get(), Clock::now() + kDeadline));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.front().status, c.status);
    EXPECT_LE(answers.front().body.size(), clip.body.size());
    if (c.status == 200 && std::string_view(c.name).find("Range") != std::string_view::npos) {
      EXPECT_TRUE(answers.front().body == clip.body) << answers.front().body.size() << " bytes";
    }
  }
}

// A head whose blank line arrives in two pieces is still seen whole.
TEST_F(SiteAbuseTest, AHeadWhoseBlankLineIsSplitOverTwoReadsIsAnswered) {
  for (const std::size_t cut : {1u, 2u, 3u}) {
    SCOPED_TRACE(cut);
    const std::string request = Request("/", "Connection: close\r\n");
    const UniqueFd sock = ConnectTo(port_);
    ASSERT_TRUE(SendAll(sock.Get(), request.substr(0, request.size() - cut)));
    // Only makes the split likelier to be seen by the server: the answer is
    // awaited by its arrival, not by time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(SendAll(sock.Get(), request.substr(request.size() - cut)));
    const std::vector<Answer> answers =
        SplitAnswers(ReadToEnd(sock.Get(), Clock::now() + kDeadline));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.front().status, 200);
  }
}

// A server of its own, with limits a test can reach.
class LimitedSite {
 public:
  explicit LimitedSite(SiteLimits limits)
      : server_(ParseCatalogue(kTwoSongs), "127.0.0.1", limits), port_(server_.Bind(0)) {
    if (port_ > 0) serving_ = std::thread([this] { server_.Run(); });
  }
  ~LimitedSite() {
    server_.Stop();
    if (serving_.joinable()) serving_.join();
  }
  LimitedSite(const LimitedSite&) = delete;
  LimitedSite& operator=(const LimitedSite&) = delete;

  [[nodiscard]] int Port() const { return port_; }

 private:
  SiteServer server_;
  int port_;
  std::thread serving_;
};

// Whether the server has closed (or reset) the connection of `fd`, which
// sent nothing it could answer.
bool ClosedByServer(int fd) {
  char byte = 0;
  const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// At the cap, each newcomer closes the connection that has waited longest on
// its client, long before that one's own deadline, and is answered.
TEST(SiteLimitsTest, AtTheCapTheLongestWaitingConnectionsMakeRoom) {
  SiteLimits limits;
  limits.maxConnections = 8;
  limits.headTimeout = std::chrono::minutes(10);
  limits.stallTimeout = std::chrono::minutes(10);
  LimitedSite site(limits);
  ASSERT_GT(site.Port(), 0);
  constexpr std::size_t kIdle = 12;
  std::vector<UniqueFd> idle;
  for (std::size_t i = 0; i < kIdle; ++i) {
    idle.push_back(ConnectTo(site.Port()));
    ASSERT_TRUE(SendAll(idle.back().Get(), "GET / HTTP/1.1\r\n"));
  }
  const UniqueFd plain = ConnectTo(site.Port());
  ASSERT_TRUE(SendAll(plain.Get(), Request("/", "Connection: close\r\n")));
  const std::vector<Answer> answers =
      SplitAnswers(ReadToEnd(plain.Get(), Clock::now() + kDeadline));
  ASSERT_EQ(answers.size(), 1u) << "a newcomer at the cap went unanswered";
  EXPECT_EQ(answers.front().status, 200);
  // Thirteen connections came to room for eight: the five that waited
  // longest go.
  const Clock::time_point deadline = Clock::now() + kDeadline;
  std::size_t closed = 0;
  while (Clock::now() < deadline) {
    closed = 0;
    for (std::size_t i = 0; i < kIdle - limits.maxConnections + 1; ++i) {
      closed += ClosedByServer(idle[i].Get()) ? 1 : 0;
    }
    if (closed == kIdle - limits.maxConnections + 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(closed, kIdle - limits.maxConnections + 1);
}

// A client that asks for much and reads nothing loses its connection once
// nothing has moved for the stall time-out, not at the end of the whole
// answer's far longer deadline. The server's end of the connection going
// away is the proof.
TEST(SiteLimitsTest, AReaderThatStallsIsDroppedAfterTheStallTimeOut) {
  SiteLimits limits;
  limits.stallTimeout = std::chrono::seconds(1);
  limits.answerTimeout = std::chrono::minutes(10);
  LimitedSite site(limits);
  ASSERT_GT(site.Port(), 0);
  const UniqueFd sock = ConnectTo(site.Port());
  // Far more than the sockets' buffers hold.
  std::string requests;
  for (int i = 0; i < 64; ++i) requests += Request("/audio/1000001.wav");
  ASSERT_TRUE(SendAll(sock.Get(), requests));
  std::optional<int> end;
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while (!end && Clock::now() < deadline) {
    end = ServerEndOf(sock.Get(), site.Port());
    if (!end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(end.has_value()) << "the server's end of the connection was not found";
  bool gone = false;
  while (!gone && Clock::now() < deadline) {
    gone = ServerEndOf(sock.Get(), site.Port()) != end;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone) << "a stalled reader kept its connection";
}

// Every answer is written whole, so the accepted socket must not hold back
// its last part waiting for the client's acknowledgement (Nagle's algorithm).
// The option is read from the server's own end of a connection.
TEST_F(SiteAbuseTest, AcceptedSocketsSendWithoutDelay) {
  std::optional<int> nodelay;
  for (int attempt = 0; attempt < 20 && !nodelay; ++attempt) {
    // A head never finished keeps the connection open until the server's
    // deadline; if that passes before the end is found, try again.
    const UniqueFd client = ConnectTo(port_);
    ASSERT_TRUE(SendAll(client.Get(), "GET / HTTP/1.1\r\n"));
    const Clock::time_point deadline = Clock::now() + kDeadline;
    while (!nodelay && Clock::now() < deadline) {
      char byte = 0;
      if (recv(client.Get(), &byte, 1, MSG_DONTWAIT) == 0) break;  // closed: next attempt
      const std::optional<int> end = ServerEndOf(client.Get(), port_);
      int value = -1;
      socklen_t length = sizeof value;
      if (end && getsockopt(*end, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 &&
          ServerEndOf(client.Get(), port_) == end) {
        nodelay = value;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  ASSERT_TRUE(nodelay.has_value()) << "the server's end of the connection was not found";
  EXPECT_NE(*nodelay, 0);
}

// Requests sent together in one write are all answered, in order, and so are
// those of a client that shuts down its sending side right after them.
TEST_F(SiteAbuseTest, PipelinedRequestsAreAnsweredInOrder) {
  const std::string requests = Request("/1000002.html") + Request("/9999999.html") +
                               Request("/sfc.aspx?key=%6C%6F%76%65&kind=1") +
                               Request("/1000001.html", "Connection: close\r\n");
  for (const bool halfClose : {false, true}) {
    SCOPED_TRACE(halfClose ? "HalfClosed" : "StillSending");
    const UniqueFd sock = ConnectTo(port_);
    ASSERT_TRUE(SendAll(sock.Get(), requests));
    if (halfClose) shutdown(sock.Get(), SHUT_WR);
    const std::vector<Answer> answers =
        SplitAnswers(ReadToEnd(sock.Get(), Clock::now() + kDeadline));
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_NE(answers[0].body.find("Love Song"), std::string::npos);
    EXPECT_EQ(answers[1].status, 404);
    EXPECT_EQ(answers[2].status, 200);
    EXPECT_NE(answers[2].body.find("/1000002.html"), std::string::npos);
    EXPECT_EQ(answers[3].status, 200);
    EXPECT_NE(answers[3].body.find("月亮之上"), std::string::npos);
  }
}

// A client that sends its request and at once shuts down its sending side
// still gets the whole answer, every time.
TEST_F(SiteAbuseTest, HalfClosedClientsGetTheirAnswers) {
  const Answer expected = Fetch(Request("/audio/1000002.wav", "Connection: close\r\n"));
  ASSERT_EQ(expected.status, 200);
  int answered = 0;
  constexpr int kTries = 50;
  for (int i = 0; i < kTries; ++i) {
    const UniqueFd sock = ConnectTo(port_);
    ASSERT_TRUE(SendAll(sock.Get(), Request(i % 2 == 0 ? "/audio/1000002.wav" : "/")));
    shutdown(sock.Get(), SHUT_WR);
    const std::vector<Answer> answers =
        SplitAnswers(ReadToEnd(sock.Get(), Clock::now() + kDeadline));
    if (answers.size() == 1 && answers[0].status == 200 &&
        (i % 2 != 0 || answers[0].body == expected.body)) {
      ++answered;
    }
  }
  EXPECT_EQ(answered, kTries);
}

// A burst of connections that arrives before the server accepts any waits in
// the listening queue (none is dropped for the client to retry seconds
// later), and each is answered once the server runs.
TEST(SiteServerBurst, ConnectionsQueueUntilServedAndAreAllAnswered) {
  constexpr int kBurst = 300;
  SiteServer server(ParseCatalogue(kTwoSongs), "127.0.0.1");
  const int port = server.Bind(0);
  ASSERT_GT(port, 0);
  std::vector<UniqueFd> clients;
  for (int i = 0; i < kBurst; ++i) clients.push_back(ConnectTo(port, false));

  // Connected means the kernel completed the handshake on the server's behalf.
  const Clock::time_point deadline = Clock::now() + kDeadline;
  int connected = 0;
  std::vector<bool> done(kBurst, false);
  while (connected < kBurst && Clock::now() < deadline) {
    for (int i = 0; i < kBurst; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (done[at]) continue;
      pollfd entry{clients[at].Get(), POLLOUT, 0};
      if (poll(&entry, 1, 0) != 1) continue;
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(clients[at].Get(), SOL_SOCKET, SO_ERROR, &error, &length);
      ASSERT_EQ(error, 0) << "connection " << i;
      done[at] = true;
      ++connected;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(connected, kBurst) << "connections were left waiting for the listening queue";

  std::thread serving([&server] { server.Run(); });
  int answered = 0;
  for (int i = 0; i < kBurst; ++i) {
    const int fd = clients[static_cast<std::size_t>(i)].Get();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!SendAll(fd, Request("/", "Connection: close\r\n"))) continue;
  }
  for (int i = 0; i < kBurst; ++i) {
    const std::vector<Answer> answers =
        SplitAnswers(ReadToEnd(clients[static_cast<std::size_t>(i)].Get(), deadline + kDeadline));
    if (answers.size() == 1 && answers[0].status == 200) ++answered;
  }
  server.Stop();
  serving.join();
  EXPECT_EQ(answered, kBurst);
}

}  // namespace
}  // namespace qingyou::site
