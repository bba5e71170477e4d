#include "site/siteserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "site/keydecode.h"
#include "site/melody.h"
#include "site/pages.h"
#include "site/requesthead.h"

namespace qingyou::site {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";

// The query part of a request target, without a fragment.
std::string_view QueryOf(std::string_view target) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  return query.substr(0, query.find('#'));
}

// A whole decimal number, optionally negative; nullopt for anything else,
// including values beyond long long.
std::optional<long long> ParseWholeNumber(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string HostForUrl(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// The page of every error but 404.
std::string ErrorPage(int status) {
  return "<!DOCTYPE html>\n<meta charset=\"utf-8\">\n<p>请求有误（" + std::to_string(status) +
         "）。</p>\n";
}

// What the request loop answers by itself, in the form the library writes.
std::string RefusalOf(int status) {
  const char* reason = status == 413   ? "Payload Too Large"
                       : status == 414 ? "URI Too Long"
                       : status == 431 ? "Request Header Fields Too Large"
                                       : "Bad Request";
  const std::string page = ErrorPage(status);
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nConnection: close\r\nContent-Length: " + std::to_string(page.size()) +
         "\r\nContent-Type: " + kHtml + "\r\n\r\n" + page;
}

// The address and port of a socket's end, as the library reports them.
void AddressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(fd, raw, &length) : getsockname(fd, raw, &length)) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

// One request's head for the library to read, and its answer collected
// whole: the request loop writes it when the client can take it.
class HeadStream : public httplib::Stream {
 public:
  HeadStream(std::string_view head, int fd, std::string& out) : head_(head), fd_(fd), out_(out) {}

  bool is_readable() const override { return read_ < head_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, head_.size() - read_);
    std::memcpy(ptr, head_.data() + read_, n);
    read_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(fd_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(fd_, false, ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  std::string_view head_;
  std::size_t read_ = 0;
  int fd_;
  std::string& out_;
};

}  // namespace

// The library's routing, error pages and answers, fed one head at a time by
// the request loop instead of reading sockets itself: the shipped library
// (0.11) has no deadline for a whole head, no limit on a head's size, loses
// pipelined requests, drops answers to clients that shut down their sending
// side and listens with a queue of 5, none of it configurable at run time.
class SiteServer::Router : public httplib::Server {
 public:
  // Appends the answer to `head` to `out`; true when the connection may
  // carry another request.
  bool Answer(std::string_view head, bool last, int fd, std::string& out) {
    const std::string bounded = WithAtMostOneRange(head);
    HeadStream stream(bounded, fd, out);
    bool closed = false;
    const bool written = process_request(stream, last, closed, nullptr);
    return written && !closed;
  }
};

bool IsLoopbackHost(std::string_view host) {
  std::string name(host);
  for (char& c : name) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  if (name == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

SiteServer::SiteServer(std::vector<Song> songs, std::string host)
    : songs_(std::move(songs)),
      host_(std::move(host)),
      router_(std::make_unique<Router>()),
      loop_(
          LoopLimits{},
          [this](std::string_view head, bool last, int fd, std::string& out) {
            return router_->Answer(head, last, fd, out);
          },
          RefusalOf) {
  if (!IsLoopbackHost(host_)) {
    throw std::invalid_argument("the song site serves on loopback only, not on \"" + host_ + "\"");
  }
  // What the library says in its Keep-Alive field is what the loop does.
  const LoopLimits limits;
  router_->set_keep_alive_timeout(
      std::chrono::duration_cast<std::chrono::seconds>(limits.idleTimeout).count());
  router_->set_keep_alive_max_count(limits.maxRequestsPerConnection);
  Route();
}

SiteServer::~SiteServer() {
  Stop();
}

int SiteServer::Bind(int port) {
  port_ = -1;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host_.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    UniqueFd sock(
        socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol));
    if (!sock.Valid()) continue;
    // SO_REUSEPORT (the library's default) would let a second site bind a
    // port that a running one holds and then share its requests at random.
    // SO_REUSEADDR alone still allows a quick restart after a stop.
    const int yes = 1;
    setsockopt(sock.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The kernel caps the queue at net.core.somaxconn; a burst of connections
    // waits there for the loop instead of being dropped and retried later.
    if (bind(sock.Get(), at->ai_addr, at->ai_addrlen) != 0 || listen(sock.Get(), SOMAXCONN) != 0) {
      continue;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (getsockname(sock.Get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) continue;
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    listening_ = std::move(sock);
    return port_;
  }
  return -1;
}

bool SiteServer::Run() {
  {
    std::lock_guard lock(stateMutex_);
    if (stopRequested_) return true;
    inRun_ = true;
  }
  const bool served = listening_.Valid() && loop_.Run(listening_.Get());
  listening_.Reset();
  {
    std::lock_guard lock(stateMutex_);
    inRun_ = false;
  }
  stateChanged_.notify_all();
  return served;
}

void SiteServer::Stop() {
  std::unique_lock lock(stateMutex_);
  stopRequested_ = true;
  loop_.Stop();
  stateChanged_.wait(lock, [this] { return !inRun_; });
}

std::string SiteServer::Authority() const {
  return HostForUrl(host_) + ":" + std::to_string(port_);
}

std::string SiteServer::SongPageBaseUrl() const {
  return "http://" + Authority() + "/";
}

std::shared_ptr<const std::string> SiteServer::ClipOf(const Song& song) {
  {
    std::lock_guard lock(clipMutex_);
    const auto it = clips_.find(song.id);
    if (it != clips_.end()) return it->second;
  }
  // Rendered outside the lock so that one slow clip does not hold up others;
  // two threads racing for the same clip make identical bytes.
  auto clip = std::make_shared<const std::string>(SongClipWav(song));
  std::lock_guard lock(clipMutex_);
  return clips_.emplace(song.id, std::move(clip)).first->second;
}

void SiteServer::Route() {
  router_->Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(HomePage(), kHtml);
  });

  // The key is decoded from the raw target, not from the server's parsed
  // parameters: the program's one-digit escapes ("%9") need their own rule.
  router_->Get("/sfc.aspx", [this](const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> key = SearchKey(QueryOf(req.target));
    if (key) {
      res.set_content(ResultPage(SearchSongs(songs_, *key), *key, SongPageBaseUrl()), kHtml);
    } else {
      res.set_content(ResultPage({}, "", SongPageBaseUrl()), kHtml);
    }
  });

  router_->Get(R"(/(\d+)\.html)", [this](const httplib::Request& req, httplib::Response& res) {
    const std::optional<long long> id = ParseWholeNumber(req.matches[1].str());
    const Song* song = id ? FindSong(songs_, *id) : nullptr;
    if (song != nullptr) {
      res.set_content(SongPage(*song), kHtml);
    } else {
      res.status = 404;
      res.set_content(NotFoundPage("这首歌"), kHtml);
    }
  });

  router_->Get("/player.swf", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string_view query = QueryOf(req.target);
    const auto decoded = [&query](std::string_view name) -> std::optional<std::string> {
      const std::optional<std::string_view> raw = RawQueryValue(query, name);
      return raw ? PercentDecode(*raw) : std::nullopt;
    };
    const std::optional<std::string> type = decoded("songtype");
    const std::optional<std::string> idText = decoded("songid");
    const std::optional<long long> id = idText ? ParseWholeNumber(*idText) : std::nullopt;
    const Song* song = (type == "fc" && id) ? FindSong(songs_, *id) : nullptr;
    if (song != nullptr) {
      res.set_content(PlayerPage(*song), kHtml);
    } else {
      res.status = 404;
      res.set_content(PlayerMissingPage(), kHtml);
    }
  });

  router_->Get(R"(/audio/(\d+)\.wav)", [this](const httplib::Request& req, httplib::Response& res) {
    const std::optional<long long> id = ParseWholeNumber(req.matches[1].str());
    const Song* song = id ? FindSong(songs_, *id) : nullptr;
    if (song != nullptr) {
      const std::shared_ptr<const std::string> clip = ClipOf(*song);
      res.set_content(*clip, "audio/wav");
    } else {
      res.status = 404;
      res.set_content("no such clip\n", "text/plain; charset=utf-8");
    }
  });

  router_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 404) {
      res.set_content(NotFoundPage("这个页面"), kHtml);
    } else {
      res.set_content(ErrorPage(res.status), kHtml);
    }
  });
}

}  // namespace qingyou::site
