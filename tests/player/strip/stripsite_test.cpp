/*
 * Checks which addresses a strip's site admits, each test walking a table of cases. StripSite
 * compares a full address with the site's scheme, host and port, while IsSubresourceUrl and
 * IsFrameUrl decide what a loaded page may fetch or frame. Every expectation streams its inputs,
 * so a failing row names itself.
 */
#include "player/strip/stripsite.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace qingyou {
namespace {

// Builds each address from UTF-8 text, so every case can be a plain literal.
QUrl Url(const char* text) {
  return QUrl(QString::fromUtf8(text));
}

struct HoldsCase {
  const char* site;
  const char* url;
  bool held;
};

// Besides scheme, host and port, the cases refuse user info even on the held host and port, a host
// that only starts with the held one, and every non-web scheme. The scheme itself compares without
// case.
TEST(StripSite, HoldsOnlyTheSameSchemeHostAndPort) {
  const char* player = "http://127.0.0.1:18765/player.swf?songtype=fc&songid=1";
  const HoldsCase cases[] = {
      {player, "http://127.0.0.1:18765/audio/1.wav", true},
      {player, "http://127.0.0.1:18765", true},
      {player, "HTTP://127.0.0.1:18765/upper-case-scheme", true},
      {player, "https://127.0.0.1:18765/", false},
      {player, "http://127.0.0.1:18766/", false},
      {player, "http://127.0.0.1/", false},
      {player, "http://localhost:18765/", false},
      {player, "http://127.0.0.1.example:18765/", false},
      {player, "http://user@127.0.0.1:18765/", false},
      {player, "http://user:pw@127.0.0.1:18765/", false},
      {player, "file:///etc/passwd", false},
      {player, "view-source:http://127.0.0.1:18765/", false},
      {player, "ftp://127.0.0.1:18765/", false},
      {player, "javascript:alert(1)", false},
      {player, "data:text/html,x", false},
      {player, "about:blank", false},
      {player, "", false},
      // A missing port is the scheme's default; hosts compare without case.
      {"http://Example.COM/p", "http://example.com:80/q", true},
      {"http://example.com:80/p", "http://EXAMPLE.com/q", true},
      {"http://example.com/p", "http://example.com:8080/q", false},
      {"https://example.com/p", "https://example.com:443/q", true},
      {"https://example.com/p", "http://example.com:443/q", false},
  };
  // StripSite is rebuilt for each row from its own site, so the first rows share one player
  // address and the rows below it bring their own.
  for (const HoldsCase& c : cases) {
    EXPECT_EQ(StripSite(Url(c.site)).Holds(Url(c.url)), c.held) << c.site << " / " << c.url;
  }
}

TEST(StripSite, AddressThatIsNotAnHttpSiteHoldsNothing) {
  for (const char* address : {"", "file:///tmp/player.html", "ftp://example.com/", "about:blank",
                              "data:text/html,x", "qrc:/player.html", "http://", "relative/path"}) {
    const StripSite site(Url(address));
    EXPECT_TRUE(site.IsEmpty()) << address;
    EXPECT_FALSE(site.Holds(Url(address))) << address;
    EXPECT_FALSE(site.Holds(Url("http://127.0.0.1/"))) << address;
  }
  // Any host with an explicit port, even port 1, makes a site that is not empty.
  EXPECT_FALSE(StripSite(Url("http://127.0.0.1:1/")).IsEmpty());
}

// No site is involved: http, https, ws, wss, data and blob pass from any host, and local,
// browser-internal and filesystem schemes are refused.
TEST(IsSubresourceUrl, WebSchemesFromAnyHostButNoLocalOrSpecialOnes) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://media.example/clip.mp3", true},
      {"https://media.example/clip.mp3", true},
      {"wss://media.example/stream", true},
      {"ws://media.example/stream", true},
      {"data:audio/wav;base64,UklGRg==", true},
      {"blob:http://127.0.0.1:1/1e3c", true},
      {"file:///etc/passwd", false},
      {"ftp://example.com/a", false},
      {"chrome://settings", false},
      {"view-source:http://example.com/", false},
      {"qrc:/a", false},
      {"filesystem:http://example.com/temporary/a", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSubresourceUrl(Url(c.url)), c.allowed) << c.url;
}

// Frames may load only the site's own pages and the two empty documents of new frames; other
// about: pages and data: are refused.
TEST(IsFrameUrl, TheSitesPagesAndTheEmptyDocumentsOfNewFrames) {
  const StripSite site(Url("http://127.0.0.1:18765/player.swf"));
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:18765/frame.html", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"http://127.0.0.1:18766/frame.html", false},
      {"https://other.example/", false},
      {"about:config", false},
      {"data:text/html,x", false},
      {"file:///etc/passwd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFrameUrl(site, Url(c.url)), c.allowed) << c.url;
}

}  // namespace
}  // namespace qingyou
