// The program against a site held by the menu entry's keeper: the site is
// killed outright while the program runs, the port stays held (as root, a
// second uid cannot bind it meanwhile), and the next search and
// double-click work with the site the keeper started again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "player/playerwindow.h"
#include "player/strip/browserstrip.h"
#include "tests/e2e/e2esupport.h"
#include "tests/support/waituntil.h"
#include "text/codepage.h"

namespace qingyou {
namespace {

constexpr int kWaitMs = 60000;

// A port nothing listens on now.
int FreePort() {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(sock, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  close(sock);
  return ntohs(address.sin_port);
}

bool Served(int port) {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(sock);
  return connected;
}

// The command line of `pid`, NUL-separated; empty when the process has gone.
// Read with read(2): a process that ends between the listing of /proc and
// the read fails the read with ESRCH, which a stream turns into an exception.
std::string CommandLine(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string line;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    line.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  if (got < 0) return {};
  return line;
}

// The pids of the sites serving `port`, from their command lines (the
// launcher's and its keeper's name the site too, but are not it).
std::vector<int> SitePids(int port) {
  std::vector<int> pids;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (!number) continue;
    const std::string line = CommandLine(pid);
    const std::string program = line.substr(0, line.find('\0'));
    const std::string_view site = "/qingyou-site";
    if (program.size() >= site.size() && program.substr(program.size() - site.size()) == site &&
        line.find(std::string("--port") + '\0' + std::to_string(port)) != std::string::npos) {
      pids.push_back(pid);
    }
  }
  return pids;
}

// Whether uid `uid` could bind 127.0.0.1:`port` (with SO_REUSEADDR, as a
// squatter would), tried in a child process; nullopt when the try failed
// to run.
std::optional<bool> UidCanBind(unsigned uid, int port) {
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(uid) != 0) _exit(2);
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) _exit(0);
    _exit(errno == EADDRINUSE ? 1 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

class SiteKeeperEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreePort();
    // A stand-in program that only holds the keeper, as a program started
    // from the menu does.
    holder_.start(
        QStringLiteral(QINGYOU_LAUNCHER_PROGRAM),
        {QStringLiteral("--program"), QStringLiteral("/bin/sleep"), QStringLiteral("--site"),
         QStringLiteral(QINGYOU_SITE_PROGRAM), QStringLiteral("--port"), QString::number(port_),
         QStringLiteral("--"), QStringLiteral("600")});
    ASSERT_TRUE(holder_.waitForStarted(kWaitMs));
    ASSERT_TRUE(testing::WaitUntil([&] { return Served(port_); }, kWaitMs))
        << "no site came up: " << holder_.readAllStandardError().toStdString();

    ProgramOptions options;
    options.site = SongSite{Utf8ToGbk("http://127.0.0.1:" + std::to_string(port_))};
    program_ = std::make_unique<Program>(std::move(options));
    ASSERT_TRUE(program_->Windows().OpenMain());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program_->Main()));
  }

  void TearDown() override {
    program_.reset();
    holder_.kill();
    holder_.waitForFinished(kWaitMs);
  }

  int port_ = 0;
  QProcess holder_;
  std::unique_ptr<Program> program_;
};

TEST_F(SiteKeeperEndToEnd, ASiteKilledWhileTheProgramRunsIsBackOnTheSamePortAndServesIt) {
  const std::string keyword = "月亮";
  const std::vector<testing::ExpectedLine> expected = testing::ExpectedLines(keyword);
  ASSERT_GE(expected.size(), 2U);
  ASSERT_TRUE(testing::SearchFor(*program_->Main(), QString::fromStdString(keyword)));
  ASSERT_EQ(program_->Main()->List()->ItemCount(), static_cast<int>(expected.size()));

  const std::vector<int> before = SitePids(port_);
  ASSERT_EQ(before.size(), 1U);
  ASSERT_EQ(kill(before.front(), SIGKILL), 0);
  if (geteuid() == 0) {
    EXPECT_EQ(UidCanBind(47013, port_), std::optional<bool>(false))
        << "another uid could bind the port of a killed site";
  }
  ASSERT_TRUE(testing::WaitUntil(
      [&] {
        const std::vector<int> now = SitePids(port_);
        return now.size() == 1 && now.front() != before.front() && Served(port_);
      },
      kWaitMs))
      << "no new site served the port";

  ASSERT_TRUE(testing::SearchFor(*program_->Main(), QString::fromStdString(keyword)));
  ResultListView& list = *program_->Main()->List();
  ASSERT_EQ(list.ItemCount(), static_cast<int>(expected.size()));
  EXPECT_EQ(GbkToUtf8(list.ItemText(0)), expected.front().display);

  testing::DoubleClickLine(*program_->Main(), 0);
  ASSERT_NE(program_->Players().Windowed(), nullptr) << "no player window opened";
  const BrowserStrip& strip = *program_->Players().Windowed()->Strip();
  EXPECT_TRUE(testing::WaitUntil([&] { return strip.RecentlyAudible(); }, kWaitMs))
      << "the player page of the new site never played";
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
