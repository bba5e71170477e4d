// The bundled site's reading of what it is given. The input's last byte
// chooses (FuzzedDataProvider takes its choices from the end): a search
// query (the key comes out well-formed UTF-8 or not at all, and every byte
// string escaped the program's way decodes back to itself), a catalogue
// (refused with an error naming its line, or songs that obey every catalogue
// rule, whose result page lists exactly them and holds no NUL), or the bytes
// a client sent, given to a running site on one connection (at most one
// answer of the site's for each head those bytes end, and one more at most
// for a refusal of a head left unfinished; nothing after one that closes the
// connection; no answer longer than the clip it may carry, and the clip
// never twice in one answer).
#include <fuzzer/FuzzedDataProvider.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "site/catalogue.h"
#include "site/keydecode.h"
#include "site/melody.h"
#include "site/pages.h"
#include "site/siteserver.h"
#include "tests/reference/wellformedutf8.h"

namespace {

using namespace qingyou;

bool HasControlByte(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

void CheckQuery(FuzzedDataProvider& input) {
  const std::string query = input.ConsumeRandomLengthString(256);
  const std::optional<std::string> key = site::SearchKey(query);
  if (key) fuzz::Check(reference::IsWellFormedUtf8(*key), "a search key is well-formed UTF-8");

  // The program writes every byte as "%" and upper-case hex without a leading zero.
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  std::string escaped;
  for (char c : bytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    escaped += '%';
    if (byte >= 0x10) escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0x0F];
  }
  const std::optional<std::string> decoded = site::PercentDecode(escaped);
  fuzz::Check(decoded.has_value(), "the program's escapes are never malformed");
  fuzz::CheckEqual(*decoded, bytes, "the program's escapes decode to the bytes");
}

void CheckCatalogue(FuzzedDataProvider& input) {
  const std::string text = input.ConsumeRemainingBytesAsString();
  std::vector<site::Song> songs;
  try {
    songs = site::ParseCatalogue(text);
  } catch (const site::CatalogueError& error) {
    fuzz::Check(std::string_view(error.what()).rfind("catalogue line ", 0) == 0,
                "a refusal names its line");
    return;
  }
  std::set<int> ids;
  std::vector<const site::Song*> listed;
  for (const site::Song& song : songs) {
    fuzz::Check(song.id >= 1000000 && song.id <= 9999999, "seven digits, no leading zero");
    fuzz::Check(ids.insert(song.id).second, "no id twice");
    fuzz::Check(!song.title.empty(), "a title");
    fuzz::Check(!HasControlByte(song.title) && !HasControlByte(song.singer), "no control byte");
    fuzz::Check(reference::IsWellFormedUtf8(song.title) && reference::IsWellFormedUtf8(song.singer),
                "UTF-8");
    listed.push_back(&song);
  }
  const std::string page = site::ResultPage(listed, "", "http://127.0.0.1:1/");
  fuzz::Check(page.find('\0') == std::string::npos, "no NUL in the result page");
  constexpr std::string_view kLink = "<td class=\"ser_list_name\"><a href=\"http://127.0.0.1:1/";
  std::size_t at = 0;
  for (const site::Song& song : songs) {
    at = page.find(kLink, at);
    fuzz::Check(at != std::string::npos, "every song has its cell link");
    at += kLink.size();
    fuzz::CheckEqual(std::string_view(page).substr(at, 13), std::to_string(song.id) + ".html\"",
                     "the links come in catalogue order");
  }
  fuzz::Check(page.find(kLink, at) == std::string::npos, "no cell link beyond the songs");
}

constexpr const char* kOneSong = "1000001\tOne Song\tSinger\n";

// The site every input of a run talks to, started by the first that needs
// it: starting one per input would make the fuzzer crawl.
class RunningSite {
 public:
  RunningSite() : server_(site::ParseCatalogue(kOneSong), "127.0.0.1", Limits()) {
    if (server_.Bind(0) < 0) fuzz::Fail("the site cannot listen");
    serving_ = std::thread([this] { server_.Run(); });
  }
  ~RunningSite() {
    server_.Stop();
    serving_.join();
  }
  RunningSite(const RunningSite&) = delete;
  RunningSite& operator=(const RunningSite&) = delete;

  site::SiteServer& Server() { return server_; }

 private:
  // Short deadlines: an input that leaves its head unfinished still ends
  // quickly (the connection's end closes it anyway).
  static site::SiteLimits Limits() {
    site::SiteLimits limits;
    limits.headTimeout = std::chrono::milliseconds(500);
    limits.stallTimeout = std::chrono::seconds(1);
    return limits;
  }

  site::SiteServer server_;
  std::thread serving_;
};

// Heads the bytes end: a blank line ends one, its lines ended by CRLF or by
// a bare LF (the reader takes both).
std::size_t HeadsEnded(std::string_view bytes) {
  std::size_t heads = 0;
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
       at = bytes.find('\n', at + 1)) {
    const std::string_view rest = bytes.substr(at + 1);
    if (rest.substr(0, 1) == "\n" || rest.substr(0, 2) == "\r\n") ++heads;
  }
  return heads;
}

// Every byte the site sends back for `bytes`, which it gets on one
// connection that the client then closes for sending.
std::string Exchange(site::SiteServer& server, std::string_view bytes) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) fuzz::Fail("socketpair");
  site::UniqueFd client(ends[0]);
  if (!server.Serve(site::UniqueFd(ends[1]))) fuzz::Fail("the site took no connection");
  std::string got;
  std::thread writer([&client, bytes] {
    std::string_view left = bytes;
    while (!left.empty()) {
      const ssize_t put = send(client.Get(), left.data(), left.size(), MSG_NOSIGNAL);
      if (put <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(put));
    }
    shutdown(client.Get(), SHUT_WR);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buffer[65536];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry{client.Get(), POLLIN, 0};
    if (poll(&entry, 1, 1000) <= 0) continue;
    const ssize_t n = recv(client.Get(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  writer.join();
  return got;
}

void CheckRequestHead(FuzzedDataProvider& input) {
  static RunningSite site;
  static const std::string clip = site::SongClipWav(site::ParseCatalogue(kOneSong).front());
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const std::string sent = Exchange(site.Server(), bytes);
  std::string_view answers = sent;

  std::size_t count = 0;
  while (!answers.empty()) {
    fuzz::CheckEqual(answers.substr(0, 9), "HTTP/1.1 ", "answers follow one another whole");
    const std::size_t headEnd = answers.find("\r\n\r\n");
    fuzz::Check(headEnd != std::string_view::npos, "an answer's head ends");
    const std::string_view head = answers.substr(0, headEnd + 4);
    std::size_t length = 0;
    const std::size_t field = head.find("\r\nContent-Length: ");
    fuzz::Check(field != std::string_view::npos, "an answer says its length");
    std::from_chars(head.data() + field + 18, head.data() + head.size(), length);
    answers.remove_prefix(head.size());
    // An answer to HEAD says the length of a body it does not carry.
    if (answers.substr(0, 9) == "HTTP/1.1 " || answers.empty()) length = 0;
    fuzz::Check(length <= answers.size(), "an answer is sent whole");
    const std::string_view body = answers.substr(0, length);
    answers.remove_prefix(length);
    fuzz::Check(body.size() <= clip.size(), "no answer is longer than the clip");
    if (body.size() > 44) {
      const std::size_t copy = body.find(std::string_view(clip).substr(0, 44), 1);
      fuzz::Check(copy == std::string_view::npos, "the clip is never sent twice in one answer");
    }
    // Only the site's own answers say their type. The library's own
    // refusals of malformed heads do not, and libmicrohttpd 0.9.75 at times
    // sends the head of one of them twice: they are not counted.
    const bool sites = head.find("\r\nContent-Type: ") != std::string_view::npos;
    if (sites) ++count;
    fuzz::Check(!sites || head.find("\r\nConnection: close\r\n") == std::string_view::npos ||
                    answers.empty(),
                "nothing is answered after an answer of the site's that closes the connection");
  }
  fuzz::Check(count <= HeadsEnded(bytes) + 1, "one answer of the site's per head at most");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
      CheckQuery(input);
      break;
    case 1:
      CheckCatalogue(input);
      break;
    default:
      CheckRequestHead(input);
      break;
  }
  return 0;
}
