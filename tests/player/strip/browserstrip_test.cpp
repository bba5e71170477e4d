#include "player/strip/browserstrip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "player/strip/stripengine.h"
#include "tests/player/strip/enginemapped.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/modalbox.h"
#include "tests/support/testpages.h"
#include "tests/support/waituntil.h"

namespace qingyou {
namespace {

using testing::LoopbackServer;
using testing::MakeWav;
using testing::Page;

// The engine starts slowly on a loaded machine, and the first page waits for it.
constexpr int kLoadTimeoutMs = 60000;

// A window that remembers the presses and keys that reach it.
class HostWindow : public QWidget {
 public:
  std::vector<QPoint> presses;
  int keys = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    presses.push_back(event->position().toPoint());
  }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

QUrl ToUrl(const std::string& url) {
  return QUrl(QString::fromStdString(url));
}

class StripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.resize(272, 204);
    strip_ = engine_.Create(&host_);
    ASSERT_NE(strip_, nullptr) << "the web-engine module did not load";
    strip_->move(8, 8);
  }

  // Shows the window and waits until the display has it.
  void ShowHost() {
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  }

  bool WaitForLoads(int finished) {
    return testing::WaitUntil([&] { return strip_->LoadsFinished() >= finished; }, kLoadTimeoutMs);
  }

  bool WaitForRequest(const std::string& path, int timeoutMs = kLoadTimeoutMs) {
    return testing::WaitUntil([&] { return server_.Count(path) > 0; }, timeoutMs);
  }

  // First, so that it goes after the windows and their strips.
  StripEngine engine_;
  LoopbackServer server_;
  HostWindow host_;
  QPointer<BrowserStrip> strip_;
};

TEST(BrowserStripLoader, LoadsTheWebEngineOnlyWhenTheFirstStripIsMade) {
  ASSERT_NE(testing::gMapsAtStart.find("libQt6Widgets"), std::string::npos)
      << "the process's mappings could not be read";
  EXPECT_EQ(testing::gMapsAtStart.find("libQt6WebEngine"), std::string::npos);

  StripEngine engine;
  QWidget host;
  BrowserStrip* strip = engine.Create(&host);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->parentWidget(), &host);
  EXPECT_NE(testing::ProcessMaps().find("libQt6WebEngineCore"), std::string::npos);
}

TEST_F(StripTest, FreshStripIsBlankDisabledAndStripSized) {
  ShowHost();
  EXPECT_TRUE(strip_->Address().isEmpty());
  EXPECT_FALSE(strip_->isEnabled());
  EXPECT_EQ(strip_->size(), QSize(256, 40));
  EXPECT_EQ(strip_->LoadsStarted(), 0);
  // Nothing may be loaded until an address is given: a load the blank strip
  // had started by itself would be counted before the first address's.
  server_.Serve("/first", Page("first"), "text/html");
  ASSERT_TRUE(server_.Start());
  strip_->SetAddress(ToUrl(server_.Url("/first")));
  ASSERT_TRUE(WaitForLoads(1));
  EXPECT_EQ(strip_->LoadsStarted(), 1);
}

// When the page's first script runs, against when its strip is made, shown
// and given the address.
enum class SizeOrder {
  // The window shown and on the screen, then the address.
  ShownThenAddress,
  // The address as the window is shown, before the display has it: what a
  // double-click does.
  AddressAsShown,
  // The address while the window is hidden, shown afterwards.
  AddressThenShown,
  // The address of a strip that is never shown.
  NeverShown,
  // A ready strip made ahead and warmed off the screen, as the program makes
  // it, then shown and given the address.
  MadeAhead,
};

struct SizeCase {
  const char* name;
  SizeOrder order;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.name;
}

class StripSizeTest : public ::testing::TestWithParam<SizeCase> {};

// A player page that sizes itself on load must see its strip's size in its
// first script, at zoom one, however far the engine has got by then.
TEST_P(StripSizeTest, PageSeesA256By40ViewportFromItsFirstScript) {
  StripEngine engine;
  LoopbackServer server;
  server.Serve("/measure",
               Page("<script>fetch('/report?w=' + innerWidth + '&h=' + innerHeight +"
                    " '&dpr=' + devicePixelRatio)</script>"),
               "text/html");
  ASSERT_TRUE(server.Start());
  QWidget host;
  host.resize(272, 204);

  const SizeOrder order = GetParam().order;
  if (order == SizeOrder::MadeAhead) {
    // Made ahead with no window, as the warm-up makes it, and handed out by
    // the next Create.
    while (engine.WarmStep()) {
    }
    ASSERT_TRUE(testing::WaitUntil([&] { return engine.HasReadyStrip(); }, kLoadTimeoutMs));
  }
  QPointer<BrowserStrip> strip = engine.Create(&host);
  ASSERT_NE(strip, nullptr);
  strip->move(8, 8);
  const QUrl url = ToUrl(server.Url("/measure"));
  switch (order) {
    case SizeOrder::ShownThenAddress:
    case SizeOrder::MadeAhead:
      host.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
      strip->SetAddress(url);
      break;
    case SizeOrder::AddressAsShown:
      host.show();
      strip->SetAddress(url);
      break;
    case SizeOrder::AddressThenShown:
      strip->SetAddress(url);
      host.show();
      break;
    case SizeOrder::NeverShown:
      strip->SetAddress(url);
      break;
  }
  ASSERT_TRUE(testing::WaitUntil([&] { return server.Count("/report") > 0; }, kLoadTimeoutMs));
  EXPECT_EQ(server.Queries("/report"), std::vector<std::string>{"dpr=1&h=40&w=256"});
  delete strip.data();
}

INSTANTIATE_TEST_SUITE_P(
    Orders, StripSizeTest,
    ::testing::Values(SizeCase{"ShownThenAddress", SizeOrder::ShownThenAddress},
                      SizeCase{"AddressAsShown", SizeOrder::AddressAsShown},
                      SizeCase{"AddressThenShown", SizeOrder::AddressThenShown},
                      SizeCase{"NeverShown", SizeOrder::NeverShown},
                      SizeCase{"MadeAhead", SizeOrder::MadeAhead}),
    [](const ::testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

struct NavigationCase {
  const char* name;
  std::vector<std::string> paths;
};

void PrintTo(const NavigationCase& c, std::ostream* out) {
  *out << c.name;
}

class StripNavigationTest : public StripTest,
                            public ::testing::WithParamInterface<NavigationCase> {};

// Every address set is requested again, also one the strip already shows:
// double-clicking the song that plays starts it from the beginning.
TEST_P(StripNavigationTest, EverySetAddressIsANewRequest) {
  for (const char* path : {"/a", "/b"}) {
    server_.Serve(path, Page(std::string("page ") + path), "text/html");
  }
  ASSERT_TRUE(server_.Start());
  ShowHost();

  const std::vector<std::string>& paths = GetParam().paths;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const QUrl url = ToUrl(server_.Url(paths[i]));
    strip_->SetAddress(url);
    EXPECT_EQ(strip_->Address(), url);
    ASSERT_TRUE(WaitForLoads(static_cast<int>(i) + 1)) << "load " << i + 1 << " of " << paths[i];
  }
  EXPECT_EQ(strip_->LoadsStarted(), static_cast<int>(paths.size()));
  for (const char* path : {"/a", "/b"}) {
    const auto expected = std::count(paths.begin(), paths.end(), path);
    EXPECT_EQ(server_.Count(path), expected) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, StripNavigationTest,
    ::testing::Values(NavigationCase{"SameAddressTwice", {"/a", "/a"}},
                      NavigationCase{"SameAddressThreeTimes", {"/a", "/a", "/a"}},
                      NavigationCase{"BackToAnEarlierAddress", {"/a", "/b", "/a"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The floating player is dragged by presses anywhere on it, and the player
// page must never be operated: presses and keys go to the window, not the page.
TEST_F(StripTest, PressesAndKeysOverTheStripReachTheWindowNotThePage) {
  // The page also asks for /tick every few milliseconds: ticks asked for
  // after the presses and keys were sent are the marker that anything of
  // them that reached the page would have been requested by then.
  server_.Serve("/inputs",
                Page("<div style=\"width:256px;height:40px\">page</div><script>"
                     "for (const kind of ['mousedown', 'click', 'keydown'])"
                     "  addEventListener(kind, () => fetch('/input?kind=' + kind));"
                     "setInterval(() => fetch('/tick'), 20);"
                     "fetch('/ready');</script>"),
                "text/html");
  server_.Serve("/tick", "", "text/plain");
  ASSERT_TRUE(server_.Start());
  ShowHost();
  strip_->SetAddress(ToUrl(server_.Url("/inputs")));
  ASSERT_TRUE(WaitForRequest("/ready"));
  ASSERT_TRUE(WaitForLoads(1));

  QWindow* window = host_.windowHandle();
  ASSERT_NE(window, nullptr);
  const std::vector<QPoint> points = {{9, 9}, {136, 28}, {263, 47}};
  for (const QPoint& point : points) {
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
  }
  QTest::keyClick(window, Qt::Key_A);
  QTest::keyClick(window, Qt::Key_Space);
  const int ticksBefore = server_.Count("/tick");
  ASSERT_TRUE(
      testing::WaitUntil([&] { return server_.Count("/tick") >= ticksBefore + 5; }, kLoadTimeoutMs))
      << "the page stopped ticking";

  EXPECT_EQ(host_.presses, points);
  EXPECT_EQ(host_.keys, 2);
  EXPECT_EQ(server_.Queries("/input"), std::vector<std::string>{});
}

// The page's own dialogs must be usable although the strip takes no input:
// an alert that cannot be dismissed would hang the program.
TEST_F(StripTest, PageAlertCanBeDismissedAndThePageGoesOn) {
  server_.Serve("/alert", Page("<script>alert('hello'); fetch('/after');</script>"), "text/html");
  ASSERT_TRUE(server_.Start());
  ShowHost();

  testing::ModalBoxDismisser dismisser;
  strip_->SetAddress(ToUrl(server_.Url("/alert")));
  ASSERT_TRUE(WaitForRequest("/after"));
  EXPECT_TRUE(dismisser.Seen().seen);
  EXPECT_TRUE(dismisser.Seen().text.contains(QStringLiteral("hello")))
      << dismisser.Seen().text.toStdString();
}

// What the media keys' scripts rely on: they see the page's document but not
// its scripts, which cannot see theirs either; and nobody hears from a strip
// that has gone, even though its page answers every script as it goes.
TEST_F(StripTest, IsolatedScriptsShareTheDocumentButNotThePagesScripts) {
  server_.Serve("/page",
                Page("<audio id=clip></audio><script>var secret = 7; "
                     "setInterval(() => { if (window.mine) fetch('/seen'); }, 50);</script>"),
                "text/html");
  ASSERT_TRUE(server_.Start());
  ShowHost();
  strip_->SetAddress(ToUrl(server_.Url("/page")));
  ASSERT_TRUE(WaitForLoads(1));

  QVariant answer;
  bool answered = false;
  strip_->RunIsolated(QStringLiteral("window.mine = 1; JSON.stringify({media: "
                                     "document.querySelectorAll('audio').length, "
                                     "secret: typeof secret})"),
                      [&](const QVariant& value) {
                        answer = value;
                        answered = true;
                      });
  ASSERT_TRUE(testing::WaitUntil([&] { return answered; }, kLoadTimeoutMs));
  EXPECT_EQ(answer.toString(), QStringLiteral(R"({"media":1,"secret":"undefined"})"));

  // The page's own timer looked for the isolated world's variable all along.
  bool lateAnswer = false;
  strip_->RunIsolated(QStringLiteral("new Promise(() => {})"),
                      [&](const QVariant&) { lateAnswer = true; });
  strip_->RunIsolated(QStringLiteral("1"), [&](const QVariant&) { lateAnswer = true; });
  delete strip_.data();
  QCoreApplication::processEvents();
  EXPECT_FALSE(lateAnswer);
  EXPECT_EQ(server_.Count("/seen"), 0);
}

struct AutoplayCase {
  const char* name;
  double amplitude;
  bool audible;
};

void PrintTo(const AutoplayCase& c, std::ostream* out) {
  *out << c.name;
}

class StripAutoplayTest : public StripTest, public ::testing::WithParamInterface<AutoplayCase> {};

// The player page starts its song by itself: no click ever reaches it.
TEST_P(StripAutoplayTest, AutoplayingAudioPlaysWithoutAGesture) {
  server_.Serve("/clip.wav", MakeWav(GetParam().amplitude), "audio/wav");
  // /played comes once three seconds of the clip have played: by then a
  // tone has long been heard (RecentlyAudible follows the sound within a
  // fraction of a second), however slowly the machine runs.
  server_.Serve("/play",
                Page("<audio id=\"clip\" autoplay loop src=\"/clip.wav\"></audio><script>"
                     "clip.addEventListener('playing', () => fetch('/playing'));"
                     "let played = 0, last = 0, told = false;"
                     "clip.addEventListener('timeupdate', () => {"
                     "  const step = clip.currentTime - last; last = clip.currentTime;"
                     "  if (step > 0) played += step;"
                     "  if (played >= 3 && !told) { told = true; fetch('/played'); }"
                     "});</script>"),
                "text/html");
  ASSERT_TRUE(server_.Start());
  ShowHost();
  strip_->SetAddress(ToUrl(server_.Url("/play")));
  ASSERT_TRUE(WaitForRequest("/playing")) << "the clip never started";

  if (GetParam().audible) {
    EXPECT_TRUE(testing::WaitUntil([&] { return strip_->RecentlyAudible(); }, 15000));
  } else {
    ASSERT_TRUE(WaitForRequest("/played")) << "the clip stopped playing";
    EXPECT_FALSE(strip_->RecentlyAudible());
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, StripAutoplayTest,
                         ::testing::Values(AutoplayCase{"ToneIsHeard", 0.5, true},
                                           AutoplayCase{"SilenceIsNotHeard", 0.0, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The warm-up's ready strip is handed to the next window as a fresh one
// would be: blank, nothing loaded before its first address, which it loads
// once.
TEST_F(StripTest, ReadyStripFromTheWarmUpIsBlankUntilItsFirstAddress) {
  while (engine_.WarmStep()) {
  }
  ASSERT_TRUE(engine_.HasReadyStrip());
  HostWindow window;
  window.resize(272, 56);
  BrowserStrip* ready = engine_.Create(&window);
  ASSERT_NE(ready, nullptr);
  EXPECT_NE(ready, strip_.data());
  EXPECT_EQ(ready->parentWidget(), &window);
  EXPECT_FALSE(ready->isEnabled());
  EXPECT_EQ(ready->size(), QSize(256, 40));
  EXPECT_TRUE(ready->Address().isEmpty());
  EXPECT_EQ(ready->LoadsStarted(), 0);

  server_.Serve("/first", Page("first"), "text/html");
  ASSERT_TRUE(server_.Start());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ready->SetAddress(ToUrl(server_.Url("/first")));
  ASSERT_TRUE(testing::WaitUntil([&] { return ready->LoadsFinished() >= 1; }, kLoadTimeoutMs));
  EXPECT_EQ(ready->LoadsStarted(), 1);
  EXPECT_EQ(server_.Count("/first"), 1);
  // The next warm-up makes a new ready strip; it goes with its engine.
  while (engine_.WarmStep()) {
  }
  EXPECT_TRUE(engine_.HasReadyStrip());
}

struct CrossSiteCase {
  const char* name;
  // Run by the second strip's page; `A` holds the first strip's origin.
  const char* attempt;
};

void PrintTo(const CrossSiteCase& c, std::ostream* out) {
  *out << c.name;
}

class SharedProfileTest : public StripTest, public ::testing::WithParamInterface<CrossSiteCase> {};

// All strips of the program share one profile, yet each keeps to the site of
// its own address: a page cannot reach the site another strip shows, and the
// other strip still keeps to its own.
TEST_P(SharedProfileTest, EachStripKeepsToItsOwnSiteWhileAnotherShowsAnother) {
  LoopbackServer first;
  for (const char* path : {"/page", "/again", "/landing"}) {
    first.Serve(path, Page(std::string("first ") + path), "text/html");
  }
  ASSERT_TRUE(first.Start());
  server_.Serve("/page",
                Page("<script>const A = '" + first.Origin() + "';" + GetParam().attempt +
                     "setInterval(() => fetch('/alive'), 50);</script>"),
                "text/html");
  server_.Handle("/redirect", [&first](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(first.Url("/landing"));
  });
  server_.Serve("/alive", "", "text/plain");
  ASSERT_TRUE(server_.Start());
  ShowHost();
  strip_->SetAddress(ToUrl(first.Url("/page")));
  ASSERT_TRUE(WaitForLoads(1));

  HostWindow secondHost;
  secondHost.resize(272, 56);
  BrowserStrip* second = engine_.Create(&secondHost);
  ASSERT_NE(second, nullptr);
  secondHost.show();
  second->SetAddress(ToUrl(server_.Url("/page")));
  // The attempt comes before the heartbeats; twenty of them later it has long
  // been made, and a page that had left would have stopped beating.
  EXPECT_TRUE(testing::WaitUntil([&] { return server_.Count("/alive") >= 20; }, kLoadTimeoutMs))
      << "the second strip's page left";
  EXPECT_EQ(first.Count("/landing"), 0) << "the second strip reached the first one's site";

  strip_->SetAddress(ToUrl(first.Url("/again")));
  EXPECT_TRUE(WaitForLoads(2));
  EXPECT_EQ(first.Count("/again"), 1) << "the first strip lost its own site";
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, SharedProfileTest,
    ::testing::Values(CrossSiteCase{"Navigation", "location.href = A + '/landing';"},
                      CrossSiteCase{
                          "Frame",
                          "const f = document.createElement('iframe'); f.src = A + '/landing';"
                          "document.body.appendChild(f);"},
                      CrossSiteCase{"RedirectFromItsOwnSite", "location.href = '/redirect';"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace qingyou
