#include "search/fetchpage.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "search/curlhandle.h"
#include "search/fetchcancel.h"
#include "search/fetchurl.h"
#include "search/peerowner.h"

namespace qingyou {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// The process-wide client: libcurl's global state and a share object that
// lets fetches reuse DNS answers (never connections). It lives from the first
// fetch to the end of the program. Fetches may run on several threads at once
// (a search being cancelled while the next one starts).
class HttpClient {
 public:
  // Null when libcurl cannot be set up; the next fetch tries again.
  static HttpClient* Get() {
    static std::mutex mutex;
    static std::unique_ptr<HttpClient> client;
    const std::lock_guard lock(mutex);
    if (!client) client = Create();
    return client.get();
  }

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient() {
    share_.reset();
    Curl().global_cleanup();
  }

  [[nodiscard]] CURLSH* share() const noexcept { return share_.get(); }

 private:
  explicit HttpClient(CurlShareHandle share) : share_(std::move(share)) {}

  static std::unique_ptr<HttpClient> Create() {
    if (Curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    CurlShareHandle share(Curl().share_init());
    std::unique_ptr<HttpClient> client(new HttpClient(std::move(share)));
    CURLSH* handle = client->share_.get();
    if (handle == nullptr ||
        Curl().share_setopt(handle, CURLSHOPT_LOCKFUNC, &LockShare) != CURLSHE_OK ||
        Curl().share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &UnlockShare) != CURLSHE_OK ||
        Curl().share_setopt(handle, CURLSHOPT_USERDATA, static_cast<void*>(client.get())) !=
            CURLSHE_OK ||
        Curl().share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
      return nullptr;  // the client's destructor cleans up libcurl
    }
    return client;
  }

  // libcurl may hold the lock of one kind of data while it takes another's,
  // so each kind has its own.
  std::mutex& MutexFor(curl_lock_data data) {
    const auto index = static_cast<std::size_t>(data);
    return locks_[index < locks_.size() ? index : 0];
  }
  static void LockShare(CURL* /*handle*/, curl_lock_data data, curl_lock_access /*access*/,
                        void* user) {
    static_cast<HttpClient*>(user)->MutexFor(data).lock();
  }
  static void UnlockShare(CURL* /*handle*/, curl_lock_data data, void* user) {
    static_cast<HttpClient*>(user)->MutexFor(data).unlock();
  }

  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  CurlShareHandle share_;
};

struct BodySink {
  CURL* handle = nullptr;
  ByteString body;
  std::size_t maxBytes = 0;
  bool reserved = false;
  bool capped = false;
};

std::size_t OnBodyBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t length = size * count;
  if (!sink->reserved) {
    // The first piece of the final response: size the buffer from the
    // announced length, never beyond the cap, since the header may lie.
    sink->reserved = true;
    curl_off_t announced = -1;
    if (Curl().easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
            CURLE_OK &&
        announced > 0) {
      sink->body.Reserve(std::min(static_cast<std::size_t>(announced), sink->maxBytes));
    }
  }
  const std::size_t room = sink->maxBytes - sink->body.size();
  if (length > room) {
    sink->body.Append(std::string_view(data, room));
    sink->capped = true;
    return 0;  // anything short of `length` aborts the transfer
  }
  sink->body.Append(std::string_view(data, length));
  return length;
}

// Called by libcurl while a transfer runs; a non-zero answer aborts it.
int OnTransferInfo(void* user, curl_off_t /*dltotal*/, curl_off_t /*dlnow*/, curl_off_t /*ultotal*/,
                   curl_off_t /*ulnow*/) {
  return static_cast<const FetchCancel*>(user)->Cancelled() ? 1 : 0;
}

long WholeSecondsAtLeastOne(std::chrono::milliseconds span) {
  const auto seconds = (span.count() + 999) / 1000;
  return static_cast<long>(std::max<decltype(seconds)>(seconds, 1));
}

// libcurl reports all three time limits with one code. Its clock and ours
// differ by a millisecond or so, hence the slack; the other two limits are
// never that close to the total time in practice.
FetchEnd EndOfTimeout(CURL* handle, const FetchOptions& options, Clock::duration elapsed) {
  constexpr auto kClockSlack = std::chrono::milliseconds(100);
  if (elapsed + kClockSlack >= options.totalTimeout) return FetchEnd::TimedOut;
  curl_off_t connected = 0;
  Curl().easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connected);
  return connected == 0 ? FetchEnd::ConnectTimedOut : FetchEnd::TooSlow;
}

// What the check of each new connection found.
struct PeerCheck {
  bool refused = false;
  std::string peer;
  std::optional<unsigned> uid;
};

// Runs once a connection stands and before the request goes out on it.
int OnConnected(void* data, char* farIp, char* nearIp, int farPort, int nearPort) {
  auto& check = *static_cast<PeerCheck*>(data);
  const std::optional<TcpEnd> near = ParseTcpEnd(nearIp, nearPort);
  const std::optional<TcpEnd> far = ParseTcpEnd(farIp, farPort);
  const std::string ip = farIp != nullptr ? farIp : "";
  check.peer =
      (ip.find(':') != std::string::npos ? "[" + ip + "]" : ip) + ":" + std::to_string(farPort);
  if (!near || !far) {
    check.refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  const PeerVerdict verdict = JudgePeer(*near, *far);
  if (verdict.allowed) return CURL_PREREQFUNC_OK;
  check.refused = true;
  check.uid = verdict.uid;
  return CURL_PREREQFUNC_ABORT;
}

FetchEnd EndOf(CURLcode code, CURL* handle, const BodySink& sink, const FetchOptions& options,
               Clock::duration elapsed) {
  switch (code) {
    case CURLE_OK:
      return FetchEnd::Complete;
    case CURLE_ABORTED_BY_CALLBACK:
      return FetchEnd::Cancelled;
    case CURLE_WRITE_ERROR:
      return sink.capped ? FetchEnd::BodyTooLarge : FetchEnd::Failed;
    case CURLE_OPERATION_TIMEDOUT:
      return EndOfTimeout(handle, options, elapsed);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return FetchEnd::NoConnection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return FetchEnd::TlsFailed;
    case CURLE_TOO_MANY_REDIRECTS:
      return FetchEnd::TooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return FetchEnd::RedirectRefused;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
      return FetchEnd::ReadFailed;
    default:
      return FetchEnd::Failed;
  }
}

// The hosts that never go through a proxy. Loopback ones never do, as in a
// browser: the bundled site is on this machine, which a proxy elsewhere
// cannot reach. A list set on the handle stops libcurl from reading no_proxy
// itself, so the user's list (read as libcurl would) is part of it. libcurl
// checks every host of a redirect chain against it.
std::string NoProxyList() {
  const char* user = std::getenv("no_proxy");
  if (user == nullptr) user = std::getenv("NO_PROXY");
  const std::string_view userList = user != nullptr ? user : "";
  // libcurl reads "*" as every host only when it is the whole list.
  if (userList == "*") return "*";
  std::string list = "127.0.0.0/8,::1,localhost";
  if (!userList.empty()) {
    list += ',';
    list += userList;
  }
  return list;
}

bool Configure(CURL* handle, const std::string& url, curl_slist* headers, BodySink& sink,
               PeerCheck& peerCheck, const FetchOptions& options, CURLSH* share) {
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && Curl().easy_setopt(handle, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, url.c_str());
  // libcurl resolves dot segments too: it finds none left in `url`, and it
  // resolves those of redirect targets the same way. Everything else in the
  // path and query goes out as written (bytes above 0x7E, which it would
  // escape, never get this far).
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, options.maxRedirects);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_USERAGENT, kUserAgent);
  set(CURLOPT_HTTPHEADER, headers);
  const std::string noProxy = NoProxyList();
  set(CURLOPT_NOPROXY, noProxy.c_str());
  // Credentials in the URL are sent only when the server asks for them: with
  // more than one method allowed, libcurl first asks without any.
  set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
  set(CURLOPT_FRESH_CONNECT, 1L);
  set(CURLOPT_FORBID_REUSE, 1L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) set(CURLOPT_CAINFO, options.caFile.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, WholeSecondsAtLeastOne(options.lowSpeedTime));
  set(CURLOPT_WRITEFUNCTION, &OnBodyBytes);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  set(CURLOPT_SHARE, share);
  if (options.checkLocalPeer) {
    set(CURLOPT_PREREQFUNCTION, &OnConnected);
    set(CURLOPT_PREREQDATA, static_cast<void*>(&peerCheck));
  }
  if (options.cancel != nullptr) {
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(options.cancel));
  }
  return ok;
}

// Runs the transfer to its end. It goes through a multi handle so that a
// cancel can wake it: libcurl checks the transfer-info callback only about
// once a second while no bytes come, far too late for a user who has moved on.
CURLcode Perform(CURL* handle, FetchCancel* cancel) {
  CurlMultiHandle multi(Curl().multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (Curl().multi_add_handle(multi.get(), handle) != CURLM_OK) return CURLE_FAILED_INIT;
  if (cancel != nullptr) cancel->SetWake([m = multi.get()] { Curl().multi_wakeup(m); });
  CURLcode code = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    if (cancel != nullptr && cancel->Cancelled()) break;
    int running = 0;
    if (Curl().multi_perform(multi.get(), &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      const CURLMsg* message = Curl().multi_info_read(multi.get(), &left);
      code = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result
                                                                : CURLE_FAILED_INIT;
      break;
    }
    // libcurl shortens the wait to its own next timer (the fetch's limits).
    if (Curl().multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
  }
  // No wake may reach the multi handle once it is gone.
  if (cancel != nullptr) cancel->SetWake({});
  Curl().multi_remove_handle(multi.get(), handle);
  return code;
}

}  // namespace

FetchResult FetchPageWithEnd(const Text& url, const FetchOptions& options) {
  FetchResult result;
  const std::optional<FetchUrl> parts = SplitFetchUrl(url.view());
  if (!parts) return result;
  if (LoadCurl() == nullptr) return result;
  HttpClient* client = HttpClient::Get();
  if (client == nullptr) return result;

  CurlEasyHandle handle(Curl().easy_init());
  if (!handle) return result;
  // A custom Accept replaces libcurl's own, so it goes out once. The no-cache
  // pair keeps caching proxies from answering in the origin's place. An empty
  // Proxy-Connection removes the keep-alive libcurl would offer a proxy for a
  // connection that is closed after this one request.
  CurlSlistHandle headers;
  for (const char* header :
       {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache", "Proxy-Connection:"}) {
    curl_slist* grown = Curl().slist_append(headers.get(), header);
    if (grown == nullptr) return result;
    // Appending returns the list's head, which is new only for the first item.
    if (!headers) headers.reset(grown);
  }
  BodySink sink;
  sink.handle = handle.get();
  sink.maxBytes = options.maxBodyBytes;
  const std::string target = parts->ToString();
  PeerCheck peerCheck;
  if (!Configure(handle.get(), target, headers.get(), sink, peerCheck, options, client->share())) {
    return result;
  }
  const auto start = Clock::now();
  const CURLcode code = Perform(handle.get(), options.cancel);
  result.end = EndOf(code, handle.get(), sink, options, Clock::now() - start);
  if (peerCheck.refused) {
    result.end = FetchEnd::PeerRefused;
    result.refusedPeer = std::move(peerCheck.peer);
    result.refusedUid = peerCheck.uid;
    return result;
  }
  result.body = std::move(sink.body);
  return result;
}

ByteString FetchPage(const Text& url, const FetchOptions& options) {
  return FetchPageWithEnd(url, options).body;
}

ByteString FetchPage(const Text& url) {
  return FetchPage(url, FetchOptions{});
}

}  // namespace qingyou
