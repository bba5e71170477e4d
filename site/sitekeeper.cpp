#include "site/sitekeeper.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "site/loopbacklistener.h"

namespace qingyou::site {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the keeper tells each holder as it arrives.
constexpr char kSiteReady = '1';
constexpr char kSiteFailed = '0';

// A started site gets this long to stop on SIGTERM before it is killed.
constexpr milliseconds kStopGrace{5000};

// A site that ended this soon after it started waits kRestartPause before it
// is started again, so one that cannot run does not spin the processor;
// one that could not start at all is tried again after kRetryPause.
constexpr milliseconds kShortLife{10000};
constexpr milliseconds kRestartPause{1000};
constexpr milliseconds kRetryPause{5000};

// Where a started site finds its listening socket, as socket activation
// hands it over.
constexpr int kHandedSocket = 3;

class Fd {
 public:
  explicit Fd(int fd = -1) noexcept : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }

  [[nodiscard]] int Get() const noexcept { return fd_; }
  [[nodiscard]] bool Valid() const noexcept { return fd_ >= 0; }
  int Release() noexcept { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  // A leading NUL puts the name in the abstract namespace: no file.
  std::memcpy(address.sun_path + 1, name.data(), length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

std::optional<unsigned> PeerUid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return credentials.uid;
}

// Never waits: a name whose listener has no room for another connection
// (its backlog full, as a squatter that never accepts can keep it) fails
// at once like a name nobody holds.
Fd ConnectKeeper(const std::string& name) {
  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.Valid()) return fd;
  sockaddr_un address{};
  const socklen_t length = AbstractAddress(name, address);
  if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return Fd();
  return fd;
}

// The listening socket of a new keeper, or invalid with `held` set when
// another socket holds the name already.
Fd BindKeeper(const std::string& name, bool& held) {
  held = false;
  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return fd;
  sockaddr_un address{};
  const socklen_t length = AbstractAddress(name, address);
  if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    held = errno == EADDRINUSE;
    return Fd();
  }
  if (listen(fd.Get(), 64) != 0) return Fd();
  return fd;
}

// The keeper's reply: kSiteReady, kSiteFailed, or nullopt when the keeper
// closed without one (it was just stopping) or did not answer in time.
std::optional<char> ReadReply(int fd, Clock::time_point deadline) {
  pollfd waiting{fd, POLLIN, 0};
  while (true) {
    const int ready = poll(&waiting, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char reply = 0;
    const ssize_t got = read(fd, &reply, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return std::nullopt;
    return reply;
  }
}

class Keeper {
 public:
  Keeper(Fd listening, KeeperOptions options)
      : listening_(std::move(listening)), options_(std::move(options)) {}

  // Serves holders until none is left; never returns to the caller's code.
  [[noreturn]] void Run() {
    // The keeper holds the port for as long as it runs, whatever becomes of
    // the site: a site that died would otherwise leave it to whoever binds
    // it next, another user included, and the programs would talk to them.
    const auto addresses = LoopbackAddresses(options_.host);
    int bound = -1;
    if (addresses) port_ = ListenOn(*addresses, options_.port, bound);
    if (!port_.Valid()) {
      std::fprintf(stderr, "qingyou-launcher: cannot listen on %s port %d\n", options_.host.c_str(),
                   options_.port);
    }
    const bool started = port_.Valid() && StartSite();
    if (!started) {
      // Launchers already waiting learn that they run alone; later ones
      // find no keeper and decide for themselves.
      AnswerWaiting(kSiteFailed);
      _exit(1);
    }
    Serve();
    StopSite();
    _exit(0);
  }

 private:
  bool StartSite() {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    Fd readEnd(pipeEnds[0]);
    Fd writeEnd(pipeEnds[1]);
    const pid_t keeper = getpid();
    const std::string port = std::to_string(options_.port);
    site_ = fork();
    if (site_ < 0) {
      std::perror("qingyou-launcher: cannot start the song site");
      return false;
    }
    if (site_ == 0) {
      // The site goes when its keeper goes, even by SIGKILL.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != keeper) _exit(1);
      std::signal(SIGPIPE, SIG_DFL);
      std::signal(SIGHUP, SIG_DFL);
      dup2(writeEnd.Get(), STDOUT_FILENO);
      if (port_.Get() == kHandedSocket) {
        fcntl(kHandedSocket, F_SETFD, 0);
      } else if (dup2(port_.Get(), kHandedSocket) != kHandedSocket) {
        _exit(127);
      }
      setenv("LISTEN_FDS", "1", 1);
      setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
      const char* argv[] = {options_.siteProgram.c_str(),
                            "--host",
                            options_.host.c_str(),
                            "--port",
                            port.c_str(),
                            nullptr};
      execv(argv[0], const_cast<char* const*>(argv));
      std::fprintf(stderr, "qingyou-launcher: cannot run %s: %s\n", argv[0], std::strerror(errno));
      _exit(127);
    }
    writeEnd.Reset();
    siteOutput_ = std::move(readEnd);
    siteStarted_ = Clock::now();

    // The site names its address on its first line once it listens.
    const Clock::time_point deadline = Clock::now() + options_.startTimeout;
    std::string output;
    while (output.find('\n') == std::string::npos) {
      pollfd waiting{siteOutput_.Get(), POLLIN, 0};
      const int ready = poll(&waiting, 1, RemainingMs(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char buffer[256];
      const ssize_t got = read(siteOutput_.Get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      output.append(buffer, static_cast<std::size_t>(got));
    }
    if (output.rfind("listening on ", 0) == 0) return true;
    std::fprintf(stderr, "qingyou-launcher: the song site did not start listening on %s:%d\n",
                 options_.host.c_str(), options_.port);
    StopSite();
    return false;
  }

  void StopSite() {
    siteOutput_.Reset();
    if (site_ <= 0) return;
    kill(site_, SIGTERM);
    const Clock::time_point deadline = Clock::now() + kStopGrace;
    while (waitpid(site_, nullptr, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        kill(site_, SIGKILL);
        waitpid(site_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    site_ = -1;
  }

  void AnswerWaiting(char reply) {
    while (true) {
      pollfd waiting{listening_.Get(), POLLIN, 0};
      if (poll(&waiting, 1, 0) <= 0) return;
      Fd holder(accept4(listening_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!holder.Valid()) return;
      send(holder.Get(), &reply, 1, MSG_NOSIGNAL);
    }
  }

  // Returns when the last holder has gone, or when none came in time. A site
  // that ends by itself is started again on the same socket.
  void Serve() {
    std::vector<Fd> holders;
    bool everHeld = false;
    const Clock::time_point firstHolderDeadline = Clock::now() + options_.startTimeout;
    // A flag beside a plain time point, not an optional: GCC 12 at -O2 takes
    // the optional's value for uninitialized and -Werror stops the build.
    bool restartDue = false;
    Clock::time_point restartAt{};
    while (true) {
      std::vector<pollfd> watched;
      watched.push_back({listening_.Get(), POLLIN, 0});
      watched.push_back({siteOutput_.Valid() ? siteOutput_.Get() : -1, POLLIN, 0});
      for (const Fd& holder : holders) watched.push_back({holder.Get(), POLLIN, 0});
      int timeout = everHeld ? -1 : RemainingMs(firstHolderDeadline);
      if (restartDue)
        timeout = timeout < 0 ? RemainingMs(restartAt) : std::min(timeout, RemainingMs(restartAt));
      const int ready = poll(watched.data(), watched.size(), timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return;
      if (!everHeld && Clock::now() >= firstHolderDeadline && holders.empty()) {
        // The launcher that started this keeper never came back.
        return;
      }
      if (restartDue && Clock::now() >= restartAt) {
        restartDue = false;
        if (!StartSite()) {
          restartDue = true;
          restartAt = Clock::now() + kRetryPause;
        }
        continue;
      }

      if (watched[1].fd >= 0 && watched[1].revents != 0) {
        char buffer[256];
        if (read(siteOutput_.Get(), buffer, sizeof buffer) <= 0) {
          const bool shortLived = Clock::now() - siteStarted_ < kShortLife;
          StopSite();
          std::fprintf(stderr,
                       "qingyou-launcher: the song site ended by itself; starting it again\n");
          restartDue = true;
          restartAt = Clock::now() + (shortLived ? kRestartPause : milliseconds(0));
        }
      }
      // Holders only ever close; anything else they send is ignored.
      for (std::size_t i = watched.size(); i-- > 2;) {
        if (watched[i].revents == 0) continue;
        char buffer[64];
        if (read(watched[i].fd, buffer, sizeof buffer) <= 0) {
          holders.erase(holders.begin() + static_cast<std::ptrdiff_t>(i - 2));
        }
      }
      if ((watched[0].revents & POLLIN) != 0) {
        Fd holder(accept4(listening_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (holder.Valid() && PeerUid(holder.Get()) == getuid() &&
            send(holder.Get(), &kSiteReady, 1, MSG_NOSIGNAL) == 1) {
          holders.push_back(std::move(holder));
          everHeld = true;
        }
      }
      if (everHeld && holders.empty()) return;
    }
  }

  Fd listening_;
  KeeperOptions options_;
  UniqueFd port_;  // the site's listening socket, held here
  pid_t site_ = -1;
  Fd siteOutput_;
  Clock::time_point siteStarted_;
};

// Runs a keeper in a grandchild: the launcher is about to become the program,
// which should not find a child it never made, and the keeper should belong
// to no terminal. False when it could not be started.
bool StartKeeper(Fd listening, const KeeperOptions& options) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild > 0 ? 0 : 1);
    setsid();
    // Off whatever file system the launcher was started in, so as not to
    // keep it busy.
    if (chdir("/") != 0) std::perror("qingyou-launcher: cannot leave the working directory");
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    // Started with its standard streams closed, the launcher may have got
    // the listening socket as one of them: moved above them before they are
    // pointed at /dev/null, and before the keeper's messages go to its
    // stderr.
    if (listening.Get() <= STDERR_FILENO) {
      listening = Fd(fcntl(listening.Get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
      if (!listening.Valid()) _exit(1);
    }
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
    }
    // Descriptors the launcher inherited (from a desktop, a terminal, a
    // holder of another site) must not be kept open by a long-lived keeper.
    const unsigned keep = static_cast<unsigned>(listening.Get());
    if (keep > 3) close_range(3, keep - 1, 0);
    close_range(keep + 1, ~0U, 0);
    Keeper(std::move(listening), options).Run();
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "HOST:PORT", an IPv6 host in brackets, as the site names its address.
std::string AddressText(const std::string& host, int port) {
  const std::string shown = host.find(':') != host.npos ? "[" + host + "]" : host;
  return shown + ":" + std::to_string(port);
}

// "uid N", after the user's name when the system knows it.
std::string UserText(std::optional<unsigned> uid) {
  if (!uid) return "uid 未知";
  std::string text = "uid " + std::to_string(*uid);
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(*uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    text = std::string(found->pw_name) + "，" + text;
  }
  return text;
}

SiteHold Refused(std::string reason) {
  return {-1, std::move(reason)};
}

// What the program tells the user, in its own language.
std::string OtherUsersSiteText(const std::string& address, unsigned uid) {
  return address + " 已被另一位用户（" + UserText(uid) +
         "）的程序占用。为安全起见，本程序不使用别人的歌曲网站；请等它关闭后再启动本程序。";
}

std::string UnknownListenerText(const std::string& address) {
  return address + " 已被占用，但查不到占用它的是哪位用户。为安全起见，本程序不使用它。";
}

std::string KeeperNameTakenText(std::optional<unsigned> uid) {
  return "歌曲网站无法启动：另一位用户（" + UserText(uid) +
         "）的程序占用了它所需的名称。请等该程序结束后再启动本程序。";
}

std::string KeeperNameHeldText() {
  return "歌曲网站无法启动：有程序占用了它所需的名称，却不应答。请等该程序结束后再启动本程序。";
}

std::string SiteFailedText(const std::string& address) {
  return "歌曲网站无法在 " + address + " 启动，本程序无法搜索歌曲。";
}

}  // namespace

std::string KeeperSocketName(const std::string& host, int port, unsigned uid) {
  return "qingyou-site/" + std::to_string(uid) + "/" + host + ":" + std::to_string(port);
}

std::optional<TableAddress> ServedAt(const std::string& host, int port, milliseconds timeout) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return {};
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    Fd fd(socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (!fd.Valid()) continue;
    if (connect(fd.Get(), a->ai_addr, a->ai_addrlen) == 0) return ToTableAddress(*a->ai_addr);
    if (errno != EINPROGRESS) continue;
    pollfd waiting{fd.Get(), POLLOUT, 0};
    if (poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) continue;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
      return ToTableAddress(*a->ai_addr);
    }
  }
  return {};
}

SiteHold HoldSite(const KeeperOptions& options) {
  const std::string name = KeeperSocketName(options.host, options.port, getuid());
  const std::string address = AddressText(options.host, options.port);
  const Clock::time_point deadline = Clock::now() + options.startTimeout;
  // Whether the name was last found held by a socket that took no connection.
  bool nameHeld = false;
  while (Clock::now() < deadline) {
    nameHeld = false;
    if (Fd keeper = ConnectKeeper(name); keeper.Valid()) {
      // Another user could take the name first; its word is worth nothing.
      if (const std::optional<unsigned> peer = PeerUid(keeper.Get()); peer != getuid()) {
        std::fprintf(stderr, "qingyou-launcher: the site keeper's name is taken by another user\n");
        return Refused(KeeperNameTakenText(peer));
      }
      const std::optional<char> reply = ReadReply(keeper.Get(), deadline);
      if (reply == kSiteReady) {
        // Kept open across exec: the program holds the site from now on.
        fcntl(keeper.Get(), F_SETFD, 0);
        return {keeper.Release(), {}};
      }
      if (reply == kSiteFailed) {
        std::fprintf(stderr, "qingyou-launcher: the song site could not start\n");
        return Refused(SiteFailedText(address));
      }
      // The keeper was stopping; after it, this launcher may start the next.
    } else if (const std::optional<TableAddress> served =
                   ServedAt(options.host, options.port, milliseconds(1000))) {
      // Whoever listens there would show the program their pages.
      const ListenerOwner owner = FindListenerOwner(*served, options.port);
      if (owner.kind == ListenerOwner::Kind::kTrusted) return {};
      if (owner.kind == ListenerOwner::Kind::kOtherUser) {
        std::fprintf(stderr, "qingyou-launcher: %s is served by another user (uid %u)\n",
                     address.c_str(), owner.uid);
        return Refused(OtherUsersSiteText(address, owner.uid));
      }
      // Not in the tables: the listener may have just gone.
      if (ServedAt(options.host, options.port, milliseconds(1000))) {
        std::fprintf(stderr, "qingyou-launcher: cannot tell who serves %s\n", address.c_str());
        return Refused(UnknownListenerText(address));
      }
    } else if (Fd listening = BindKeeper(name, nameHeld); listening.Valid()) {
      if (!StartKeeper(std::move(listening), options)) {
        std::fprintf(stderr, "qingyou-launcher: cannot start the site keeper\n");
        return Refused(SiteFailedText(address));
      }
      continue;  // and hold the site like any later launcher
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  if (nameHeld) {
    std::fprintf(stderr,
                 "qingyou-launcher: the site keeper's name is held by a process that does not "
                 "answer\n");
    return Refused(KeeperNameHeldText());
  }
  std::fprintf(stderr, "qingyou-launcher: no song site at %s in time\n", address.c_str());
  return Refused(SiteFailedText(address));
}

}  // namespace qingyou::site
