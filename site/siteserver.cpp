#include "site/siteserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <list>
#include <optional>
#include <stdexcept>
#include <thread>

#include "site/byterange.h"
#include "site/keydecode.h"
#include "site/loopbacklistener.h"
#include "site/melody.h"
#include "site/pages.h"

namespace qingyou::site {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHtml = "text/html; charset=utf-8";

// The path part of a request target, without query or fragment.
std::string_view PathOf(std::string_view target) {
  return target.substr(0, target.find_first_of("?#"));
}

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

// The digits of `path` between `prefix` and `suffix`, or nullopt when
// `path` is not prefix, one or more digits, suffix.
std::optional<long long> IdIn(std::string_view path, std::string_view prefix,
                              std::string_view suffix) {
  if (path.size() <= prefix.size() + suffix.size() || path.substr(0, prefix.size()) != prefix ||
      path.substr(path.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  const std::string_view digits =
      path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return ParseWholeNumber(digits);
}

std::string HostForUrl(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// The page of every error but 404.
std::string ErrorPage(int status) {
  return "<!DOCTYPE html>\n<meta charset=\"utf-8\">\n<p>请求有误（" + std::to_string(status) +
         "）。</p>\n";
}

int PortOf(const sockaddr_storage& address) {
  return ntohs(address.ss_family == AF_INET6
                   ? reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port
                   : reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

// A field name is a token (RFC 9110, 5.1).
bool IsToken(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool alnum = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= 'A' && byte <= 'Z');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// A field value holds visible bytes, spaces and tabs only: no NUL, CR, LF or
// other control byte (RFC 9110, 5.5).
bool IsFieldValue(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

// What the fields of one request say, as far as the site cares.
struct FieldsSeen {
  bool malformed = false;
  // The fields' bytes as "name: value" and CRLF would write them.
  std::size_t bytes = 0;
  int hosts = 0;
  bool body = false;
  std::vector<std::string_view> ranges;
};

MHD_Result NoteField(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value,
                     size_t valueSize) {
  auto& seen = *static_cast<FieldsSeen*>(cls);
  const std::string_view name(key == nullptr ? "" : key, key == nullptr ? 0 : keySize);
  const std::string_view text(value == nullptr ? "" : value, value == nullptr ? 0 : valueSize);
  // A NUL cuts the library's C strings short; the sizes it reports do not.
  if (!IsToken(name) || std::strlen(name.data()) != name.size() || !IsFieldValue(text) ||
      (value != nullptr && std::strlen(value) != valueSize)) {
    seen.malformed = true;
  }
  seen.bytes += name.size() + 2 + valueSize + 2;
  if (SameName(name, "Host")) ++seen.hosts;
  if (SameName(name, "Range")) seen.ranges.push_back(text);
  if (SameName(name, "Transfer-Encoding")) seen.body = true;
  if (SameName(name, "Content-Length") &&
      (text.empty() || text.find_first_not_of('0') != std::string_view::npos)) {
    seen.body = true;
  }
  return MHD_YES;
}

}  // namespace

struct SiteServer::Page {
  int status = 200;
  const char* contentType = kHtml;
  std::shared_ptr<const std::string> body;
  bool clip = false;
};

// libmicrohttpd frames and parses every request, on one thread of its own
// that waits on all connections at once. This class adds what the library
// does not do itself: a deadline for a whole head (its own time-out only
// counts silence, so a client trickling a byte now and then would keep its
// connection), a deadline for a whole answer, and room at the connection cap
// for a newcomer. It closes a connection by shutting its socket down, which
// the library sees as the client's end and cleans up after itself.
class SiteServer::Daemon {
 public:
  Daemon(SiteServer& site, int listening) : site_(site) {
    const SiteLimits& limits = site.limits_;
    // Room for the largest head allowed and the answer's own head; a head
    // beyond what fits is refused by the library itself.
    const std::size_t memory = 4 * limits.maxHeadBytes;
    daemon_ = MHD_start_daemon(
        MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_ITC, 0, nullptr, nullptr, &Daemon::OnRequest, this,
        MHD_OPTION_LISTEN_SOCKET, listening,
        // A little above the cap: the site makes room at the cap itself, and
        // the library refuses outright beyond its own limit.
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits.maxConnections + 16),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(limits.stallTimeout.count()),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory, MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_NOTIFY_CONNECTION, &Daemon::OnConnection, this, MHD_OPTION_NOTIFY_COMPLETED,
        &Daemon::OnCompleted, this, MHD_OPTION_URI_LOG_CALLBACK, &Daemon::OnTarget, this,
        MHD_OPTION_END);
    if (daemon_ == nullptr) throw std::runtime_error("the HTTP server library did not start");
    watchdog_ = std::thread([this] { Watch(); });
  }

  ~Daemon() {
    // Closes every connection (each is forgotten as it closes) and the
    // listening socket.
    MHD_stop_daemon(daemon_);
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    watchdog_.join();
  }

  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  bool Add(UniqueFd connected) {
    // The library wants a client address; a socket pair has none of its own.
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return MHD_add_connection(daemon_, connected.Release(), reinterpret_cast<sockaddr*>(&loopback),
                              sizeof loopback) == MHD_YES;
  }

 private:
  struct Connection {
    int fd = -1;
    // When its current wait (for a head) or answer began.
    Clock::time_point since;
    bool answering = false;
    bool shutDown = false;
    std::size_t requests = 0;
    std::string target;  // the current request's target, as sent
  };

  static Connection* ConnectionOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info == nullptr ? nullptr : static_cast<Connection*>(info->socket_context);
  }

  static void ShutDown(Connection& connection) {
    if (connection.shutDown) return;
    connection.shutDown = true;
    shutdown(connection.fd, SHUT_RDWR);
  }

  static void OnConnection(void* cls, MHD_Connection* connection, void** context,
                           MHD_ConnectionNotificationCode code) {
    auto& self = *static_cast<Daemon*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info =
          MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      auto state = std::make_unique<Connection>();
      state->fd = info == nullptr ? -1 : info->connect_fd;
      state->since = Clock::now();
      const int yes = 1;
      setsockopt(state->fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      std::lock_guard lock(self.mutex_);
      self.MakeRoom();
      self.open_.push_back(state.get());
      *context = state.release();
      return;
    }
    auto* state = static_cast<Connection*>(*context);
    if (state == nullptr) return;
    {
      // Forgotten before the library closes the descriptor, so the watchdog
      // never shuts down a later connection that got the same number.
      std::lock_guard lock(self.mutex_);
      self.open_.remove(state);
    }
    delete state;
    *context = nullptr;
  }

  // At the cap, the connection that has waited longest for a head goes.
  void MakeRoom() {
    if (open_.size() < site_.limits_.maxConnections) return;
    Connection* oldest = nullptr;
    for (Connection* c : open_) {
      if (!c->answering && !c->shutDown && (oldest == nullptr || c->since < oldest->since)) {
        oldest = c;
      }
    }
    if (oldest != nullptr) ShutDown(*oldest);
  }

  // Called with the request target before the library decodes its escapes:
  // the search key needs the program's own rule for them.
  static void* OnTarget(void*, const char* target, MHD_Connection* connection) {
    if (Connection* state = ConnectionOf(connection)) state->target = target;
    return nullptr;
  }

  static void OnCompleted(void* cls, MHD_Connection* connection, void**,
                          MHD_RequestTerminationCode) {
    auto& self = *static_cast<Daemon*>(cls);
    Connection* state = ConnectionOf(connection);
    if (state == nullptr) return;
    std::lock_guard lock(self.mutex_);
    state->answering = false;
    state->since = Clock::now();
  }

  void Watch() {
    const SiteLimits& limits = site_.limits_;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      changed_.wait_for(lock, std::chrono::milliseconds(100));
      const Clock::time_point now = Clock::now();
      for (Connection* c : open_) {
        const auto limit = c->answering ? limits.answerTimeout : limits.headTimeout;
        if (now - c->since > limit) ShutDown(*c);
      }
    }
  }

  // Called twice for a request the site takes: once when its head is read
  // (a refusal is queued then, before any body, which also makes the
  // library close the connection after it), and once more when the library
  // has seen that no body follows (an answer queued any earlier would close
  // the connection too, losing requests pipelined behind it).
  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char*,
                              const char* method, const char* version, const char*,
                              size_t* uploadSize, void** requestContext) {
    auto& self = *static_cast<Daemon*>(cls);
    Connection* state = ConnectionOf(connection);
    if (state == nullptr || *uploadSize != 0) return MHD_NO;
    if (*requestContext == nullptr) {
      *requestContext = &self;
      {
        std::lock_guard lock(self.mutex_);
        state->answering = true;
        state->since = Clock::now();
        ++state->requests;
      }
      return self.Check(connection, method, version, state->target);
    }
    std::size_t requests = 0;
    {
      std::lock_guard lock(self.mutex_);
      requests = state->requests;
    }
    const bool last = requests >= self.site_.limits_.maxRequestsPerConnection;
    FieldsSeen seen;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &NoteField, &seen);
    const Page page = self.site_.Answer(state->target);
    const RangeAsked range = page.clip ? ByteRangeOf(seen.ranges, page.body->size()) : RangeAsked{};
    return Queue(connection, page, range, last);
  }

  // Queues the refusal of a request the site will not answer; MHD_YES
  // without queuing anything for one it will.
  MHD_Result Check(MHD_Connection* connection, std::string_view method, std::string_view version,
                   const std::string& target) {
    const SiteLimits& limits = site_.limits_;
    FieldsSeen seen;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &NoteField, &seen);
    const MHD_ConnectionInfo* size =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    const std::size_t headBytes = size == nullptr ? 0 : size->header_size;
    const std::size_t lineBytes = method.size() + target.size() + version.size() + 4;
    // More bytes came than the fields the library hands over account for
    // (each written "name: value" with CRLF): it dropped or merged some. A
    // folded line is joined to the name before it, a value is cut at a NUL,
    // a line with an empty name is skipped. Such a head is refused, and so,
    // as the price of the count, is one with more than one space after a
    // colon; line ends of a bare LF and no space only make a head shorter.

    int refusal = 0;
    if (lineBytes > limits.maxHeadBytes) {
      refusal = 414;
    } else if (headBytes > limits.maxHeadBytes) {
      refusal = 431;
    } else if (seen.malformed || seen.hosts > 1 ||
               (seen.hosts == 0 && version != MHD_HTTP_VERSION_1_0) ||
               headBytes > lineBytes + seen.bytes + 2) {
      refusal = 400;
    } else if (seen.body) {
      refusal = 413;
    } else if (method != MHD_HTTP_METHOD_GET && method != MHD_HTTP_METHOD_HEAD) {
      refusal = 405;
    }
    if (refusal == 0) return MHD_YES;
    const Page page{refusal, kHtml, std::make_shared<const std::string>(ErrorPage(refusal))};
    return Queue(connection, page, {}, true);
  }

  static void Release(void* body) { delete static_cast<std::shared_ptr<const std::string>*>(body); }

  static MHD_Result Queue(MHD_Connection* connection, const Page& page, const RangeAsked& range,
                          bool close) {
    const std::string& bytes = *page.body;
    int status = page.status;
    std::size_t first = 0;
    std::size_t length = bytes.size();
    std::string contentRange;
    if (range.kind == RangeAsked::Kind::kPart) {
      status = MHD_HTTP_PARTIAL_CONTENT;
      first = range.first;
      length = range.length;
      contentRange = "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) +
                     "/" + std::to_string(bytes.size());
    } else if (range.kind == RangeAsked::Kind::kUnsatisfiable) {
      status = MHD_HTTP_RANGE_NOT_SATISFIABLE;
      length = 0;
      contentRange = "bytes */" + std::to_string(bytes.size());
    }
    // The bytes stay where they are: the response holds a share of them.
    auto* share = new std::shared_ptr<const std::string>(page.body);
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        length, const_cast<char*>(bytes.data() + first), &Daemon::Release, share);
    if (response == nullptr) {
      delete share;
      return MHD_NO;
    }
    MHD_add_response_header(
        response, MHD_HTTP_HEADER_CONTENT_TYPE,
        range.kind == RangeAsked::Kind::kUnsatisfiable ? "text/plain" : page.contentType);
    if (page.clip) MHD_add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    if (!contentRange.empty()) {
      MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, contentRange.c_str());
    }
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED) {
      MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    }
    if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);
    return queued;
  }

  SiteServer& site_;
  MHD_Daemon* daemon_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::list<Connection*> open_;
  std::thread watchdog_;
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

SiteServer::SiteServer(std::vector<Song> songs, std::string host, SiteLimits limits)
    : songs_(std::move(songs)), host_(std::move(host)), limits_(limits) {
  if (!IsLoopbackHost(host_)) {
    throw std::invalid_argument("the song site serves on loopback only, not on \"" + host_ + "\"");
  }
  // "localhost" is whatever the resolver says: every address it gives must
  // be loopback, and only the addresses checked here are ever bound.
  std::optional<std::vector<std::vector<unsigned char>>> addresses = LoopbackAddresses(host_);
  if (!addresses) {
    throw std::invalid_argument("\"" + host_ + "\" does not resolve to loopback addresses only");
  }
  addresses_ = std::move(*addresses);
}

SiteServer::~SiteServer() {
  Stop();
}

int SiteServer::Bind(int port) {
  listening_ = ListenOn(addresses_, port, port_);
  return port_;
}

int SiteServer::Adopt(UniqueFd listening) {
  port_ = -1;
  int accepting = 0;
  int type = 0;
  socklen_t size = sizeof accepting;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (getsockopt(listening.Get(), SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) != 0 ||
      accepting == 0) {
    return -1;
  }
  size = sizeof type;
  if (getsockopt(listening.Get(), SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM ||
      getsockname(listening.Get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
      !IsLoopbackAddress(*reinterpret_cast<const sockaddr*>(&bound))) {
    return -1;
  }
  const int flags = fcntl(listening.Get(), F_GETFL);
  if (flags < 0 || fcntl(listening.Get(), F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  fcntl(listening.Get(), F_SETFD, FD_CLOEXEC);
  port_ = PortOf(bound);
  listening_ = std::move(listening);
  return port_;
}

bool SiteServer::Run() {
  std::unique_lock lock(stateMutex_);
  if (stopRequested_) {
    listening_.Reset();
    return true;
  }
  if (!listening_.Valid()) return false;
  std::unique_ptr<Daemon> daemon;
  try {
    daemon = std::make_unique<Daemon>(*this, listening_.Get());
  } catch (const std::exception&) {
    listening_.Reset();
    return false;
  }
  // The library closes it when it stops.
  listening_.Release();
  inRun_ = true;
  running_ = daemon.get();
  stateChanged_.notify_all();
  stateChanged_.wait(lock, [this] { return stopRequested_; });
  running_ = nullptr;
  lock.unlock();
  daemon.reset();
  lock.lock();
  inRun_ = false;
  stateChanged_.notify_all();
  return true;
}

bool SiteServer::Serve(UniqueFd connected) {
  std::unique_lock lock(stateMutex_);
  stateChanged_.wait(lock, [this] { return running_ != nullptr || stopRequested_; });
  return running_ != nullptr && running_->Add(std::move(connected));
}

void SiteServer::Stop() {
  std::unique_lock lock(stateMutex_);
  stopRequested_ = true;
  stateChanged_.notify_all();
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
  auto clip = std::make_shared<const std::string>(SongClipWav(song));
  std::lock_guard lock(clipMutex_);
  return clips_.emplace(song.id, std::move(clip)).first->second;
}

SiteServer::Page SiteServer::Answer(std::string_view target) {
  const auto html = [](int status, std::string body) {
    return Page{status, kHtml, std::make_shared<const std::string>(std::move(body))};
  };
  const std::string_view path = PathOf(target);
  const std::string_view query = QueryOf(target);
  if (path == "/") return html(200, HomePage());

  // The key is decoded from the raw target: the program's one-digit escapes
  // ("%9") need their own rule.
  if (path == "/sfc.aspx") {
    const std::optional<std::string> key = SearchKey(query);
    if (key) return html(200, ResultPage(SearchSongs(songs_, *key), *key, SongPageBaseUrl()));
    return html(200, ResultPage({}, "", SongPageBaseUrl()));
  }

  if (const std::optional<long long> id = IdIn(path, "/", ".html")) {
    const Song* song = FindSong(songs_, *id);
    return song != nullptr ? html(200, SongPage(*song)) : html(404, NotFoundPage("这首歌"));
  }

  if (path == "/player.swf") {
    const auto decoded = [&query](std::string_view name) -> std::optional<std::string> {
      const std::optional<std::string_view> raw = RawQueryValue(query, name);
      return raw ? PercentDecode(*raw) : std::nullopt;
    };
    const std::optional<std::string> type = decoded("songtype");
    const std::optional<std::string> idText = decoded("songid");
    const std::optional<long long> id = idText ? ParseWholeNumber(*idText) : std::nullopt;
    const Song* song = (type == "fc" && id) ? FindSong(songs_, *id) : nullptr;
    return song != nullptr ? html(200, PlayerPage(*song)) : html(404, PlayerMissingPage());
  }

  if (const std::optional<long long> id = IdIn(path, "/audio/", ".wav")) {
    const Song* song = FindSong(songs_, *id);
    if (song == nullptr) {
      return Page{404, "text/plain; charset=utf-8",
                  std::make_shared<const std::string>("no such clip\n")};
    }
    return Page{200, "audio/wav", ClipOf(*song), true};
  }
  return html(404, NotFoundPage("这个页面"));
}

}  // namespace qingyou::site
