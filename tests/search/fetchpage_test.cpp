/*
 * Exercises FetchPage and FetchPageWithEnd against loopback ScriptedServer instances, each of
 * which records the raw requests it receives and counts its connections. Helpers build raw HTTP
 * responses (Response, Ok) and wrap them as handlers (Reply, RedirectingStart, EndlessBody). Each
 * test then compares the returned body and FetchEnd with the exact request lines, headers and
 * connection counts the servers saw. Cases cover the request target, body framing, redirects, URL
 * length limits, rejected URLs, credentials, proxy environment variables, and the connect,
 * low-speed, total-time and size limits set through FetchOptions. Every fixture is a
 * ProxylessTest, and proxy cases set variables only through ScopedEnv.
 */
#include "search/fetchpage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "search/encodekeyword.h"
#include "search/songsite.h"
#include "tests/search/fetchtestsupport.h"
#include "tests/support/refusedport.h"
#include "tests/support/scopedenv.h"
#include "tests/support/scriptedserver.h"
#include "text/codepage.h"
#include "text/textops.h"

namespace qingyou {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::kUserAgent;
using testing::ScopedEnv;
using testing::ScriptedServer;
using testing::TestLimits;

// Puts one CRLF after the status line and one after the headers. Since each header already ends in
// CRLF, the second CRLF is the blank line that ends the head; with empty headers the result is
// "HTTP/1.0 200 OK\r\n\r\nbody".
std::string Response(std::string_view statusLine, std::string_view headers, std::string_view body) {
  std::string response(statusLine);
  response += "\r\n";
  response += headers;
  response += "\r\n";
  response += body;
  return response;
}

// Content-Length is body.size() in bytes, so binary and multi-byte UTF-8 bodies are framed
// exactly, and Ok("") sends Content-Length: 0.
std::string Ok(std::string_view body) {
  return Response("HTTP/1.0 200 OK",
                  "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n",
                  body);
}

// The response is moved into the lambda once, so every connection to the server is sent the same
// bytes.
ScriptedServer::Handler Reply(std::string response) {
  return [response = std::move(response)](Connection& connection) { connection.Send(response); };
}

// Everything before the first CRLF; with no CRLF, find gives npos and the whole request comes
// back.
std::string RequestLine(const std::string& request) {
  return request.substr(0, request.find("\r\n"));
}

// Copies the fetched bytes into a std::string so gtest can compare and print them.
std::string Str(const ByteString& bytes) {
  return std::string(bytes.view());
}

using FetchPageTest = testing::ProxylessTest;

TEST_F(FetchPageTest, SendsOneHttp10GetWithUserAgentAcceptOnceAndNoCacheOnly) {
  ScriptedServer server(Reply(Ok("page")));
  // The fragment "#top" must not reach the request target, while the percent escapes pass through
  // exactly as written.
  const ByteString body =
      FetchPage(Text::FromBytes(server.Origin() + "/sfc.aspx?key=%E4%B8%AD&kind=1#top"));
  EXPECT_EQ(Str(body), "page");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The whole request, byte for byte: no Referer, Cookie, Authorization,
  // Accept-Encoding or body.
  EXPECT_EQ(requests[0], "GET /sfc.aspx?key=%E4%B8%AD&kind=1 HTTP/1.0\r\n" +
                             testing::RequestHeaders(server.port()));
}

struct TargetCase {
  const char* name;
  const char* afterOrigin;  // appended to "http://127.0.0.1:<port>"
  const char* target;       // what the request line must carry
};

TEST_F(FetchPageTest, RequestTargetIsTheUrlTakenLiterallyWithOnlyDotSegmentsResolved) {
  // Dot segments are resolved only in the path: "/a/./b/../c" drops "." and "b/.." to give "/a/c",
  // a ".." above the root stops at "/", and the same sequences after '?' are left alone.
  const TargetCase cases[] = {
      {"search form", "/sfc.aspx?key=%E6%AD%8C%20&kind=1", "/sfc.aspx?key=%E6%AD%8C%20&kind=1"},
      {"no path", "", "/"},
      {"query without path", "?key=1", "/?key=1"},
      {"dot segments", "/a/./b/../c?x=1", "/a/c?x=1"},
      {"dot segments above the root", "/a/../../b", "/b"},
      {"trailing dot-dot", "/a/b/..", "/a/"},
      {"dot segments in the query stay", "/q?path=/a/../b/./c", "/q?path=/a/../b/./c"},
      {"escapes neither decoded nor re-cased", "/%7e%2f~a+b?x=%20&y=a+b",
       "/%7e%2f~a+b?x=%20&y=a+b"},
      {"characters some clients escape", "/a|b{c}^`[d]?q=\"<>\"", "/a|b{c}^`[d]?q=\"<>\""},
      {"double slash kept", "/a//b", "/a//b"},
      {"empty query kept", "/p?", "/p?"},
      {"fragment dropped", "/p?q=1#frag?x=2", "/p?q=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server per case, so Requests() holds only that case's single request.
    ScriptedServer server(Reply(Ok("x")));
    const FetchResult result =
        FetchPageWithEnd(Text::FromBytes(server.Origin() + c.afterOrigin), TestLimits());
    EXPECT_EQ(result.end, FetchEnd::Complete);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(RequestLine(requests[0]), std::string("GET ") + c.target + " HTTP/1.0");
  }
}

TEST_F(FetchPageTest, SchemeIsReadWithoutRegardToCase) {
  ScriptedServer server(Reply(Ok("x")));
  // The scheme is written in capitals here and must still be taken as http.
  const FetchResult result = FetchPageWithEnd(
      Text::FromBytes("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/a"), TestLimits());
  EXPECT_EQ(result.end, FetchEnd::Complete);
  EXPECT_EQ(Str(result.body), "x");
}

struct FramedBodyCase {
  const char* name;
  std::string response;
  std::string body;
  FetchEnd end;
};

TEST_F(FetchPageTest, ReturnsTheBodyWhateverTheStatusAndHowItIsFramed) {
  // The explicit length 10 keeps the embedded NUL bytes, which the C-string constructor would stop
  // at.
  const std::string binary("\x00\xFF\x7F\x80 \r\n\r\n\x00", 10);
  // Status codes other than 200 still yield their body with Complete. The response that promises
  // 1000 bytes but closes after 400 ends as ReadFailed, and the 400 bytes received are still
  // returned.
  const FramedBodyCase cases[] = {
      {"200 with Content-Length", Ok("<html>found</html>"), "<html>found</html>",
       FetchEnd::Complete},
      {"200 without Content-Length, ended by close", Response("HTTP/1.0 200 OK", "", "until close"),
       "until close", FetchEnd::Complete},
      {"404 body", Response("HTTP/1.0 404 Not Found", "Content-Length: 7\r\n", "missing"),
       "missing", FetchEnd::Complete},
      {"500 body without length", Response("HTTP/1.0 500 Internal Server Error", "", "broken"),
       "broken", FetchEnd::Complete},
      {"empty body with Content-Length 0", Ok(""), "", FetchEnd::Complete},
      {"empty body ended by close", Response("HTTP/1.0 200 OK", "", ""), "", FetchEnd::Complete},
      {"chunked HTTP/1.1 answer",
       Response("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n",
                "4\r\nabcd\r\n3\r\nefg\r\n0\r\n\r\n"),
       "abcdefg", FetchEnd::Complete},
      {"bytes of any value", Ok(binary), binary, FetchEnd::Complete},
      {"connection cut mid-body",
       Response("HTTP/1.0 200 OK", "Content-Length: 1000\r\n", std::string(400, 'b')),
       std::string(400, 'b'), FetchEnd::ReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(Reply(c.response));
    const FetchResult result =
        FetchPageWithEnd(Text::FromBytes(server.Origin() + "/page"), TestLimits());
    EXPECT_EQ(Str(result.body), c.body);
    EXPECT_EQ(result.end, c.end);
  }
}

TEST_F(FetchPageTest, FollowsARedirectChainAcrossServersEachOnAFreshConnection) {
  ScriptedServer final(Reply(Ok("final page")));
  std::atomic<int> closedByClient{0};
  // Offers keep-alive and waits: the client must still close every connection.
  std::optional<ScriptedServer> first;
  // A request for /start is sent to the relative "/x/../middle", which must resolve to /middle on
  // this same server; any other request is sent to an absolute URL on final.
  first.emplace([&](Connection& connection) {
    const std::string line = RequestLine(connection.request());
    const std::string location = line.find("/start") != std::string::npos
                                     ? "/x/../middle"
                                     : final.Origin() + "/end?from=first";
    connection.Send(Response(
        "HTTP/1.1 302 Found",
        "Location: " + location + "\r\nContent-Length: 5\r\nConnection: keep-alive\r\n", "moved"));
    // Counts only connections the client closed within 5 s; a client that reused the keep-alive
    // socket would leave it open and not be counted.
    if (connection.WaitForPeerClose(5s)) ++closedByClient;
  });
  const FetchResult result =
      FetchPageWithEnd(Text::FromBytes(first->Origin() + "/start"), TestLimits());
  EXPECT_EQ(result.end, FetchEnd::Complete);
  EXPECT_EQ(Str(result.body), "final page");
  const auto firstRequests = first->Requests();
  ASSERT_EQ(firstRequests.size(), 2u);
  EXPECT_EQ(RequestLine(firstRequests[0]), "GET /start HTTP/1.0");
  EXPECT_EQ(RequestLine(firstRequests[1]), "GET /middle HTTP/1.0");
  // Two connections for two requests show that the keep-alive offer was not taken.
  EXPECT_EQ(first->ConnectionCount(), 2);
  // The fetch can return before the server's thread has seen the second
  // close; stopping the server waits for its handler to finish.
  first.reset();
  EXPECT_EQ(closedByClient.load(), 2);
  const auto finalRequests = final.Requests();
  ASSERT_EQ(finalRequests.size(), 1u);
  EXPECT_EQ(RequestLine(finalRequests[0]), "GET /end?from=first HTTP/1.0");
  // The User-Agent is still sent after the chain crosses to another server.
  EXPECT_NE(finalRequests[0].find(std::string("User-Agent: ") + kUserAgent + "\r\n"),
            std::string::npos);
}

TEST_F(FetchPageTest, RedirectLoopEndsAfterTheLimit) {
  ScriptedServer server(
      Reply(Response("HTTP/1.0 302 Found", "Location: /again\r\nContent-Length: 0\r\n", "")));
  FetchOptions options = TestLimits();
  // With maxRedirects 3 the client sends the first request plus three redirected ones, four in
  // all, and then stops with an empty body instead of following the next Location.
  options.maxRedirects = 3;
  const FetchResult result = FetchPageWithEnd(Text::FromBytes(server.Origin() + "/"), options);
  EXPECT_EQ(result.end, FetchEnd::TooManyRedirects);
  EXPECT_TRUE(result.body.empty());
  EXPECT_EQ(server.Requests().size(), 4u);  // the first request and three redirects
}

TEST_F(FetchPageTest, RedirectToASchemeOtherThanHttpIsNotFollowed) {
  ScriptedServer ftp(Reply("220 ready\r\n"));
  const std::string targets[] = {
      "ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/file",
      "file:///etc/passwd",
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    ScriptedServer server(Reply(
        Response("HTTP/1.0 302 Found", "Location: " + target + "\r\nContent-Length: 0\r\n", "")));
    const FetchResult result =
        FetchPageWithEnd(Text::FromBytes(server.Origin() + "/"), TestLimits());
    EXPECT_EQ(result.end, FetchEnd::RedirectRefused);
    EXPECT_TRUE(result.body.empty());
  }
  // No connection to the ftp listener shows that the redirect was refused before any connect.
  EXPECT_EQ(ftp.ConnectionCount(), 0);
}

// Repeats the three-byte UTF-8 character "中" `characters` times.
std::string ChineseKeyword(int characters) {
  std::string utf8;
  for (int i = 0; i < characters; ++i) utf8 += "中";
  return utf8;
}

TEST_F(FetchPageTest, SearchUrlOf225ChineseCharactersIsFetchedAnd226IsNot) {
  ScriptedServer server(Reply(Ok("results")));
  const SongSite site{Text::FromBytes(server.Origin())};
  struct Case {
    int characters;
    std::size_t targetLength;
    bool fetched;
  };
  // "/sfc.aspx?key=" (14) + 9 per character + "&kind=1" (7).
  for (const Case c : {Case{225, 2046, true}, Case{226, 2055, false}}) {
    SCOPED_TRACE(c.characters);
    const Text url = TextConcat(SearchBaseUrl(site),
                                EncodeKeyword(Utf8ToGbk(ChineseKeyword(c.characters))), "&kind=1");
    // The request target is the URL minus the server's origin, as the request line carries it.
    const std::string target = std::string(url.view().substr(server.Origin().size()));
    // 225 characters give 14 + 2025 + 7 = 2046 bytes, within the 2047-byte target limit; 226 give
    // 2055 and must be refused before any request is sent.
    ASSERT_EQ(target.size(), c.targetLength);
    // Both cases share one server, so request counts are compared with the count taken before this
    // fetch.
    const std::size_t before = server.Requests().size();
    const FetchResult result = FetchPageWithEnd(url, TestLimits());
    const auto requests = server.Requests();
    if (c.fetched) {
      EXPECT_EQ(result.end, FetchEnd::Complete);
      EXPECT_EQ(Str(result.body), "results");
      ASSERT_EQ(requests.size(), before + 1);
      EXPECT_EQ(RequestLine(requests.back()), "GET " + target + " HTTP/1.0");
    } else {
      EXPECT_EQ(result.end, FetchEnd::NotFetched);
      EXPECT_TRUE(result.body.empty());
      EXPECT_EQ(requests.size(), before);
    }
  }
}

struct LimitCase {
  const char* name;
  std::string userInfo;  // with its "@", or empty
  std::string target;
  bool fetched;
};

TEST_F(FetchPageTest, UrlPartsAtTheirLimitAreFetchedAndOneMoreIsNot) {
  // "/" + 2040 'p' + "?q=abc" is 1 + 2040 + 6 = 2047 bytes; long2048 adds one more 'p'.
  const std::string long2047 = "/" + std::string(2040, 'p') + "?q=abc";
  const std::string long2048 = "/" + std::string(2041, 'p') + "?q=abc";
  // "/x/.." before long2047 resolves back to long2047, so the limit is measured after dot segments
  // are removed. The fragment case shows that the fragment is dropped before measuring. User name
  // and password are each allowed 127 bytes.
  const LimitCase cases[] = {
      {"target of 2047", "", long2047, true},
      {"target of 2048", "", long2048, false},
      {"target of 2047 after resolving dot segments", "", "/x/.." + long2047, true},
      {"fragment does not count", "", long2047 + "#" + std::string(50, 'f'), true},
      {"user name of 127", std::string(127, 'u') + "@", "/", true},
      {"user name of 128", std::string(128, 'u') + "@", "/", false},
      {"password of 127", "user:" + std::string(127, 'w') + "@", "/", true},
      {"password of 128", "user:" + std::string(128, 'w') + "@", "/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(Reply(Ok("x")));
    const std::string url =
        "http://" + c.userInfo + "127.0.0.1:" + std::to_string(server.port()) + c.target;
    const FetchResult result = FetchPageWithEnd(Text::FromBytes(url), TestLimits());
    EXPECT_EQ(result.end, c.fetched ? FetchEnd::Complete : FetchEnd::NotFetched);
    // A connection count of 0 in the refused cases shows the limits are checked before connecting.
    EXPECT_EQ(server.ConnectionCount(), c.fetched ? 1 : 0);
  }
}

TEST_F(FetchPageTest, UrlsThatCannotBeFetchedGiveNothingAndSendNothing) {
  ScriptedServer server(Reply(Ok("x")));
  const std::string port = std::to_string(server.port());
  // Empty text, non-http schemes, no scheme, a scheme-relative URL, one slash after the scheme, no
  // or empty host, ports 0, 99999 and one with a trailing letter, two '@' signs, a space or tab in
  // the path, and raw bytes above 0x7F that are not escaped.
  const std::string urls[] = {
      "",
      "ftp://127.0.0.1:" + port + "/",
      "file:///etc/hostname",
      "127.0.0.1:" + port + "/",
      "//127.0.0.1:" + port + "/",
      "http:/127.0.0.1:" + port + "/",
      "http://",
      "http://:" + port + "/",
      "http://127.0.0.1:0/",
      "http://127.0.0.1:99999/",
      "http://127.0.0.1:" + port + "x/",
      "http://a@b@127.0.0.1:" + port + "/",
      "http://127.0.0.1:" + port + "/a b",
      "http://127.0.0.1:" + port + "/a\tb",
      "http://127.0.0.1:" + port + "/\xD6\xD0?k=\xB8\xE8",
  };
  for (const auto& url : urls) {
    SCOPED_TRACE(url);
    const FetchResult result = FetchPageWithEnd(Text::FromBytes(url), TestLimits());
    EXPECT_EQ(result.end, FetchEnd::NotFetched);
    EXPECT_TRUE(result.body.empty());
  }
  // This one server stands behind each well-formed host and port above, so zero connections proves
  // that none of these URLs was connected.
  EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(FetchPageTest, RefusedConnectionGivesAnEmptyPage) {
  // RefusedPort supplies a loopback port that refuses connections, which must map to NoConnection
  // with an empty body.
  const testing::RefusedPort refused;
  const FetchResult result = FetchPageWithEnd(
      Text::FromBytes("http://127.0.0.1:" + std::to_string(refused.port()) + "/"), TestLimits());
  EXPECT_EQ(result.end, FetchEnd::NoConnection);
  EXPECT_TRUE(result.body.empty());
}

TEST_F(FetchPageTest, CredentialsInTheUrlAreSentOnlyWhenTheServerAsksForThem) {
  // Answers 401 with a Basic challenge until a request carries Authorization, and then serves the
  // page.
  ScriptedServer server([](Connection& connection) {
    if (connection.request().find("Authorization:") == std::string::npos) {
      connection.Send(Response("HTTP/1.0 401 Unauthorized",
                               "WWW-Authenticate: Basic realm=\"songs\"\r\nContent-Length: 4\r\n",
                               "who?"));
    } else {
      connection.Send(Ok("welcome"));
    }
  });
  const FetchResult result = FetchPageWithEnd(
      Text::FromBytes("http://user:pw@127.0.0.1:" + std::to_string(server.port()) + "/"),
      TestLimits());
  EXPECT_EQ(Str(result.body), "welcome");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first request goes out without credentials even though the URL holds them; only the retry
  // after the 401 carries the Basic header.
  EXPECT_EQ(requests[0].find("Authorization:"), std::string::npos);
  EXPECT_NE(requests[1].find("\r\nAuthorization: Basic dXNlcjpwdw==\r\n"), std::string::npos);
}

using Environment = std::vector<std::pair<const char*, std::string>>;  // "{proxy}" = its URL

// Replaces the literal value "{proxy}" with the proxy server's origin. The returned vector owns
// every ScopedEnv it makes, and holding them by unique_ptr means the vector never moves one as it
// grows.
std::vector<std::unique_ptr<ScopedEnv>> SetEnvironment(const Environment& environment,
                                                       const ScriptedServer& proxy) {
  std::vector<std::unique_ptr<ScopedEnv>> set;
  for (const auto& [name, value] : environment) {
    set.push_back(std::make_unique<ScopedEnv>(name, value == "{proxy}" ? proxy.Origin() : value));
  }
  return set;
}

struct ProxyCase {
  const char* name;
  Environment environment;
  // Whether the fetch must reach the proxy server instead of the origin server directly.
  bool proxied;
};

// 0.0.0.0 is no loopback address, yet Linux connects it to this machine: a
// host that both the proxy and a direct fetch reach without leaving it.
TEST_F(FetchPageTest, ProxyComesFromTheEnvironmentVariablesLibcurlHonours) {
  ScriptedServer proxy(Reply(Ok("via proxy")));
  ScriptedServer origin(Reply(Ok("direct")));
  // Lower-case http_proxy is used and HTTP_PROXY is not, all_proxy counts in either case, and
  // https_proxy does not apply to http URLs. When no_proxy is set it is consulted instead of
  // NO_PROXY, so NO_PROXY naming the host changes nothing.
  const ProxyCase cases[] = {
      {"http_proxy", {{"http_proxy", "{proxy}"}}, true},
      {"HTTP_PROXY is ignored", {{"HTTP_PROXY", "{proxy}"}}, false},
      {"all_proxy", {{"all_proxy", "{proxy}"}}, true},
      {"ALL_PROXY", {{"ALL_PROXY", "{proxy}"}}, true},
      {"https_proxy is for https only", {{"https_proxy", "{proxy}"}}, false},
      {"no_proxy bypasses", {{"http_proxy", "{proxy}"}, {"no_proxy", "0.0.0.0"}}, false},
      {"NO_PROXY bypasses", {{"http_proxy", "{proxy}"}, {"NO_PROXY", "0.0.0.0"}}, false},
      {"no_proxy of other hosts",
       {{"http_proxy", "{proxy}"}, {"no_proxy", "songs.example, 10.0.0.0/8"}},
       true},
      {"no_proxy before NO_PROXY",
       {{"http_proxy", "{proxy}"}, {"no_proxy", "songs.example"}, {"NO_PROXY", "0.0.0.0"}},
       true},
      {"no_proxy * bypasses every host", {{"http_proxy", "{proxy}"}, {"no_proxy", "*"}}, false},
  };
  // The query %61 must stay as written in the absolute URL that the proxy receives.
  const std::string url =
      "http://0.0.0.0:" + std::to_string(origin.port()) + "/sfc.aspx?key=%61&kind=1";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop, so a case's variables are held only for that iteration.
    const auto environment = SetEnvironment(c.environment, proxy);
    const std::size_t proxyBefore = proxy.Requests().size();
    const std::size_t originBefore = origin.Requests().size();
    const FetchResult result = FetchPageWithEnd(Text::FromBytes(url), TestLimits());
    EXPECT_EQ(result.end, FetchEnd::Complete);
    const auto proxyRequests = proxy.Requests();
    if (c.proxied) {
      EXPECT_EQ(Str(result.body), "via proxy");
      ASSERT_EQ(proxyRequests.size(), proxyBefore + 1);
      EXPECT_EQ(proxyRequests.back(),
                "GET " + url + " HTTP/1.0\r\n" + testing::RequestHeaders(origin.port(), "0.0.0.0"));
      EXPECT_EQ(origin.Requests().size(), originBefore);
    } else {
      EXPECT_EQ(Str(result.body), "direct");
      EXPECT_EQ(proxyRequests.size(), proxyBefore);
      EXPECT_EQ(origin.Requests().size(), originBefore + 1);
    }
  }
}

struct LoopbackHost {
  const char* name;
  const char* listen;  // where the site listens
  const char* host;    // as the URL writes it
};

// A proxy that answers for any host stands ready: a loopback site must be
// reached directly whichever variable names the proxy and whatever no_proxy
// lists besides, so the proxy never sees a request.
TEST_F(FetchPageTest, LoopbackHostsAreFetchedDirectlyWhateverTheProxyVariablesSay) {
  ScriptedServer proxy(Reply(Ok("via proxy")));
  const LoopbackHost hosts[] = {
      {"127.0.0.1", "127.0.0.1", "127.0.0.1"},
      {"elsewhere in 127.0.0.0/8", "127.45.6.78", "127.45.6.78"},
      {"127.0.0.1 written short", "127.0.0.1", "127.1"},
      {"localhost", "127.0.0.1", "localhost"},
      {"localhost in capitals", "127.0.0.1", "LocalHost"},
      // libcurl resolves these itself, asking no name server.
      {"name under localhost", "127.0.0.1", "songs.localhost"},
  };
  // Each environment names the proxy a different way or adds a no_proxy that does not list the
  // host.
  const Environment environments[] = {
      {{"http_proxy", "{proxy}"}},
      {{"ALL_PROXY", "{proxy}"}},
      {{"http_proxy", "{proxy}"}, {"no_proxy", "songs.example"}},
      {{"http_proxy", "{proxy}"}, {"NO_PROXY", ""}},
  };
  for (const LoopbackHost& host : hosts) {
    ScriptedServer site(Reply(Ok("direct")), host.listen);
    const std::string url =
        std::string("http://") + host.host + ":" + std::to_string(site.port()) + "/sfc.aspx";
    for (const Environment& environment : environments) {
      std::string names;
      // The variable names go into the trace, so a failure shows which environment it happened
      // under.
      for (const auto& [name, value] : environment) names += std::string(" ") + name;
      SCOPED_TRACE(std::string(host.name) + " with" + names);
      const auto set = SetEnvironment(environment, proxy);
      const std::size_t siteBefore = site.Requests().size();
      const FetchResult result = FetchPageWithEnd(Text::FromBytes(url), TestLimits());
      EXPECT_EQ(result.end, FetchEnd::Complete);
      EXPECT_EQ(Str(result.body), "direct");
      EXPECT_EQ(site.Requests().size(), siteBefore + 1);
    }
  }
  // Checked once after all 6 × 4 = 24 host and environment pairs: none of them may have reached
  // the proxy.
  EXPECT_EQ(proxy.ConnectionCount(), 0);
}

TEST_F(FetchPageTest, Ipv6LoopbackHostIsFetchedDirectly) {
  std::unique_ptr<ScriptedServer> site;
  // If binding to ::1 fails, the constructor's runtime_error skips the test instead of failing it.
  try {
    site = std::make_unique<ScriptedServer>(Reply(Ok("direct")), "::1");
  } catch (const std::runtime_error& error) {
    GTEST_SKIP() << "no IPv6 loopback here: " << error.what();
  }
  ScriptedServer proxy(Reply(Ok("via proxy")));
  const ScopedEnv environment("http_proxy", proxy.Origin());
  const FetchResult result = FetchPageWithEnd(Text::FromBytes(site->Origin() + "/"), TestLimits());
  EXPECT_EQ(result.end, FetchEnd::Complete);
  EXPECT_EQ(Str(result.body), "direct");
  EXPECT_EQ(site->Requests().size(), 1u);
  EXPECT_EQ(proxy.ConnectionCount(), 0);
}

// "/start" sends the client on to `next`; anything else is answered with `body`.
ScriptedServer::Handler RedirectingStart(std::function<std::string()> next, std::string body) {
  // next is called for each request, so it can return an origin that was not known when the
  // handler was made. The trailing space in "/start " keeps paths such as /start/x from matching,
  // for plain and for proxied absolute-URL request lines alike.
  return [next = std::move(next), body = std::move(body)](Connection& connection) {
    if (RequestLine(connection.request()).find("/start ") != std::string::npos) {
      connection.Send("HTTP/1.0 302 Found\r\nLocation: " + next() +
                      "\r\nContent-Length: 0\r\n\r\n");
    } else {
      connection.Send(Ok(body));
    }
  };
}

// The rule holds for every host of a redirect chain, not only the first.
TEST_F(FetchPageTest, EachHostOfARedirectChainGoesThroughTheProxyOrNotByItsOwnAddress) {
  std::string siteOrigin;
  // The proxy is built before site, yet it redirects to site's origin, so the lambda reads
  // siteOrigin by reference when a request arrives, after it is filled in below.
  ScriptedServer proxy(
      RedirectingStart([&siteOrigin] { return siteOrigin + "/page"; }, "via proxy"));
  // songs.example is not a loopback host, so the redirect out of site must go through the proxy.
  ScriptedServer site(RedirectingStart([] { return "http://songs.example/page"; }, "direct"));
  siteOrigin = site.Origin();
  const ScopedEnv environment("http_proxy", proxy.Origin());

  // Through the proxy to a loopback site.
  FetchResult result =
      FetchPageWithEnd(Text::FromBytes("http://songs.example/start"), TestLimits());
  EXPECT_EQ(result.end, FetchEnd::Complete);
  EXPECT_EQ(Str(result.body), "direct");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  // The first hop, to a non-loopback host, reached the proxy with the full URL; the redirect to
  // the loopback site then went directly.
  EXPECT_EQ(RequestLine(proxy.Requests()[0]), "GET http://songs.example/start HTTP/1.0");
  ASSERT_EQ(site.Requests().size(), 1u);
  EXPECT_EQ(RequestLine(site.Requests()[0]), "GET /page HTTP/1.0");

  // From a loopback site through the proxy.
  result = FetchPageWithEnd(Text::FromBytes(siteOrigin + "/start"), TestLimits());
  EXPECT_EQ(result.end, FetchEnd::Complete);
  EXPECT_EQ(Str(result.body), "via proxy");
  ASSERT_EQ(site.Requests().size(), 2u);
  EXPECT_EQ(RequestLine(site.Requests()[1]), "GET /start HTTP/1.0");
  ASSERT_EQ(proxy.Requests().size(), 2u);
  EXPECT_EQ(RequestLine(proxy.Requests()[1]), "GET http://songs.example/page HTTP/1.0");
}

TEST_F(FetchPageTest, HostNameOf255IsFetchedAnd256IsNot) {
  // Through a proxy, so that the long names never need to be resolved.
  ScriptedServer proxy(Reply(Ok("via proxy")));
  const ScopedEnv environment("http_proxy", proxy.Origin());
  const std::string label(63, 'h');
  // Four 63-byte labels and three dots make 63 × 4 + 3 = 255; host256 adds an 'h' to the last
  // label, making that label 64 bytes and the name 256.
  const std::string host255 = label + "." + label + "." + label + "." + label;
  const std::string host256 = label + "." + label + "." + label + ".h" + label;
  ASSERT_EQ(host255.size(), 255u);
  ASSERT_EQ(host256.size(), 256u);

  const FetchResult fetched =
      FetchPageWithEnd(Text::FromBytes("http://" + host255 + "/p"), TestLimits());
  EXPECT_EQ(fetched.end, FetchEnd::Complete);
  EXPECT_EQ(Str(fetched.body), "via proxy");
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(RequestLine(requests[0]), "GET http://" + host255 + "/p HTTP/1.0");

  const FetchResult refused =
      FetchPageWithEnd(Text::FromBytes("http://" + host256 + "/p"), TestLimits());
  EXPECT_EQ(refused.end, FetchEnd::NotFetched);
  // Still one connection: the 256-byte name is refused before the proxy is contacted.
  EXPECT_EQ(proxy.ConnectionCount(), 1);
}

TEST_F(FetchPageTest, SilentServerIsLeftAfterTheLowSpeedTime) {
  std::atomic<bool> clientHungUp{false};
  FetchResult result;
  {
    // Answers nothing; gives up itself after 20 s, far beyond the client's
    // limit. Leaving the block waits for it to see who hung up.
    ScriptedServer server(
        [&](Connection& connection) { clientHungUp = connection.WaitForPeerClose(20s); });
    FetchOptions options = TestLimits();
    // totalTimeout is raised to 60 s so that the 1 s low-speed limit ends the fetch, which gives
    // TooSlow rather than TimedOut.
    options.lowSpeedTime = 1s;
    options.totalTimeout = 60s;
    result = FetchPageWithEnd(Text::FromBytes(server.Origin() + "/"), options);
  }
  EXPECT_EQ(result.end, FetchEnd::TooSlow);
  EXPECT_TRUE(result.body.empty());
  EXPECT_TRUE(clientHungUp.load());
}

// A body that never ends: `pattern` over and over, `pause` between pieces,
// until the client goes away or `giveUp` passes.
ScriptedServer::Handler EndlessBody(std::string pattern, std::chrono::milliseconds pause,
                                    std::chrono::seconds giveUp, std::atomic<bool>& clientHungUp) {
  // Send returns false once the client has gone, which ends the loop. Reaching the deadline while
  // sends still succeed leaves clientHungUp false, so true means the client hung up first.
  return [pattern = std::move(pattern), pause, giveUp, &clientHungUp](Connection& connection) {
    const auto deadline = std::chrono::steady_clock::now() + giveUp;
    bool sent = connection.Send("HTTP/1.0 200 OK\r\n\r\n");
    while (sent && std::chrono::steady_clock::now() < deadline) {
      sent = connection.Send(pattern);
      // A zero pause sends the pieces back to back.
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    clientHungUp = !sent;
  };
}

// True when body equals the start of pattern repeated. An empty body passes, which is why the
// trickle test also checks that some bytes arrived.
bool IsRepetitionOf(const std::string& body, const std::string& pattern) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != pattern[i % pattern.size()]) return false;
  }
  return true;
}

TEST_F(FetchPageTest, EndlessBodyIsCutAtTheSizeCapWithTheBytesSoFar) {
  std::atomic<bool> clientHungUp{false};
  std::string pattern;
  // 64 KiB of letters cycling every 23, so a byte that is dropped or moved breaks the repetition
  // check.
  for (int i = 0; i < 64 * 1024; ++i) pattern += static_cast<char>('a' + i % 23);
  FetchOptions options = TestLimits();
  // 1048576 + 7 = 1048583 bytes: sixteen full 64 KiB pieces and 7 bytes into the seventeenth.
  options.maxBodyBytes = 1024 * 1024 + 7;  // ends inside a piece
  FetchResult result;
  {
    ScriptedServer server(EndlessBody(pattern, 0ms, 20s, clientHungUp));
    result = FetchPageWithEnd(Text::FromBytes(server.Origin() + "/"), options);
  }
  EXPECT_EQ(result.end, FetchEnd::BodyTooLarge);
  // The body is exactly maxBodyBytes long: the bytes read up to the cap are kept, not discarded.
  EXPECT_EQ(result.body.size(), options.maxBodyBytes);
  EXPECT_TRUE(IsRepetitionOf(Str(result.body), pattern));
  EXPECT_TRUE(clientHungUp.load());
}

TEST_F(FetchPageTest, TrickledBodyIsCutAtTheTotalTimeWithTheBytesSoFar) {
  std::atomic<bool> clientHungUp{false};
  FetchOptions options = TestLimits();
  // A 10 s low-speed time keeps that limit out of play, so the 2.5 s total timeout ends the fetch
  // as TimedOut after about 25 bytes at ten bytes a second.
  options.lowSpeedTime = 10s;
  options.totalTimeout = 2500ms;
  FetchResult result;
  {
    // Ten bytes a second: never too slow, never finished.
    ScriptedServer server(EndlessBody("ab", 200ms, 20s, clientHungUp));
    result = FetchPageWithEnd(Text::FromBytes(server.Origin() + "/"), options);
  }
  EXPECT_EQ(result.end, FetchEnd::TimedOut);
  EXPECT_FALSE(result.body.empty());
  EXPECT_TRUE(IsRepetitionOf(Str(result.body), "ab"));
  EXPECT_TRUE(clientHungUp.load());
}

TEST_F(FetchPageTest, UnansweredConnectionIsGivenUpAfterTheConnectTime) {
  testing::UnansweredListener listener;
  // The test relies on this listener being full, so that the fetch has to wait while connecting.
  ASSERT_TRUE(listener.full());
  FetchOptions options = TestLimits();
  // A 500 ms connect limit under a 60 s total, so ConnectTimedOut rather than TimedOut is
  // expected.
  options.connectTimeout = 500ms;
  options.totalTimeout = 60s;
  const FetchResult result = FetchPageWithEnd(
      Text::FromBytes("http://127.0.0.1:" + std::to_string(listener.port()) + "/"), options);
  EXPECT_EQ(result.end, FetchEnd::ConnectTimedOut);
  EXPECT_TRUE(result.body.empty());
}

}  // namespace
}  // namespace qingyou
