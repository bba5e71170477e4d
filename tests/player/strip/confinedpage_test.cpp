// Each layer that keeps a strip's page on its site, alone: the page's
// navigation hook with no request filter, and the request filter on a page
// whose hook lets every navigation through, so that a fault in one is not
// hidden by the other.
//
// Which layer holds which rule: the hook is asked before a redirect is
// followed, so it alone keeps a server redirect from the site from ever
// reaching the other origin. The engine's loader follows a redirect first and
// asks the filter afterwards, so the filter cannot stop that one request; it
// still refuses the answer, and the other origin's page never shows. Every
// other attempt each layer keeps from reaching the other origin at all.
#include "player/strip/confinedpage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <memory>
#include <ostream>
#include <string>

#include "player/strip/stripsite.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testpages.h"
#include "tests/support/waituntil.h"

namespace qingyou {
namespace {

using testing::LoopbackServer;

// The engine starts slowly on a loaded machine, and the first page waits for it.
constexpr int kStartTimeoutMs = 60000;
// Heartbeats the page sends after its attempt while it is still the page. A
// page with no view is in the background, where its timers run once a second.
constexpr int kHeartbeatsAfter = 4;

enum class Layer {
  // ConfinedPage with no request filter.
  Hook,
  // A plain page, which accepts every navigation, with the strip's filter.
  Filter,
};

struct LayerCase {
  const char* name;
  Layer layer;
};

void PrintTo(const LayerCase& c, std::ostream* out) {
  *out << c.name;
}

struct Attempt {
  const char* name;
  // Run once the page is up; `B` holds the other origin.
  const char* script;
  // The site answers it with a redirect to the other origin.
  bool redirect = false;
};

void PrintTo(const Attempt& a, std::ostream* out) {
  *out << a.name;
}

const Attempt kAttempts[] = {
    {"LocationHref", "location.href = B + '/landing';"},
    {"LinkClick",
     "const a = document.createElement('a'); a.href = B + '/landing';"
     "document.body.appendChild(a); a.click();"},
    {"FormPost",
     "const f = document.createElement('form'); f.method = 'post'; f.action = B + '/landing';"
     "document.body.appendChild(f); f.submit();"},
    {"MetaRefresh",
     "const m = document.createElement('meta'); m.httpEquiv = 'refresh';"
     "m.content = '0;url=' + B + '/landing'; document.head.appendChild(m);"},
    {"RedirectFromTheSite", "location.href = '/redirect';", true},
    {"FrameRedirectFromTheSite",
     "const i = document.createElement('iframe'); i.src = '/redirect';"
     "document.body.appendChild(i);",
     true},
    {"FrameOfAnotherOrigin",
     "const i = document.createElement('iframe'); i.src = B + '/landing';"
     "document.body.appendChild(i);"},
};

std::string AttemptPage(const std::string& script, const std::string& otherOrigin) {
  return testing::Page(
      "<script>\n"
      "const B = '" +
      otherOrigin +
      "';\n"
      "setInterval(() => fetch('/alive'), 200);\n"
      "addEventListener('load', () => fetch('/tried').then(() => {\n" +
      script + "\n}));\n</script>");
}

// One layer's page on an off-the-record profile of its own.
class Confinement {
 public:
  Confinement(Layer layer, const StripSite& site)
      : profile_(std::make_unique<QWebEngineProfile>()) {
    if (layer == Layer::Hook) {
      auto* page = new ConfinedPage(profile_.get(), nullptr);
      page->SetSite(site);
      page_.reset(page);
    } else {
      filter_ = std::make_unique<StripRequestFilter>();
      filter_->SetSite(site);
      page_ = std::make_unique<QWebEnginePage>(profile_.get());
      page_->setUrlRequestInterceptor(filter_.get());
    }
    QObject::connect(page_.get(), &QWebEnginePage::loadFinished, page_.get(),
                     [this](bool) { ++loadsFinished_; });
  }
  ~Confinement() {
    // A page goes before its profile and its filter.
    page_.reset();
  }
  Confinement(const Confinement&) = delete;
  Confinement& operator=(const Confinement&) = delete;

  QWebEnginePage& Page() { return *page_; }
  [[nodiscard]] int LoadsFinished() const { return loadsFinished_; }

 private:
  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<StripRequestFilter> filter_;
  std::unique_ptr<QWebEnginePage> page_;
  int loadsFinished_ = 0;
};

class ConfinementLayerTest : public ::testing::TestWithParam<std::tuple<LayerCase, Attempt>> {};

TEST_P(ConfinementLayerTest, KeepsThePageFromAnotherOriginAlone) {
  const auto& [layerCase, attempt] = GetParam();
  LoopbackServer other;
  // The picture holds back the landing page's load, so a landing page that
  // shows has asked for it before its load has finished.
  other.Serve("/landing", testing::Page("<img src=\"/landed\">"), "text/html");
  other.Serve("/landed", "", "image/png");
  ASSERT_TRUE(other.Start());

  LoopbackServer site;
  site.Serve("/player", AttemptPage(attempt.script, other.Origin()), "text/html");
  for (const char* path : {"/alive", "/tried"}) site.Serve(path, "", "text/plain");
  site.Handle("/redirect", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(other.Origin() + "/landing");
  });
  ASSERT_TRUE(site.Start());

  const QUrl player(QString::fromStdString(site.Url("/player")));
  Confinement confinement(layerCase.layer, StripSite(player));
  confinement.Page().load(player);
  ASSERT_TRUE(testing::WaitUntil([&] { return site.Count("/tried") > 0; }, kStartTimeoutMs))
      << "the page never ran its attempt";
  // The attempt runs after the page's load; it has come to an end once a
  // second load has finished (the page gone, another or the engine's error
  // page in its place) or the page has lived on for some heartbeats. A
  // request that got out was sent before either.
  const int aliveAtAttempt = site.Count("/alive");
  ASSERT_TRUE(testing::WaitUntil(
      [&] {
        return confinement.LoadsFinished() > 1 ||
               site.Count("/alive") >= aliveAtAttempt + kHeartbeatsAfter;
      },
      kStartTimeoutMs));
  EXPECT_EQ(other.Count("/landed"), 0) << "the other origin's page showed";
  if (layerCase.layer == Layer::Filter && attempt.redirect) return;
  EXPECT_EQ(other.Total(), 0) << "the page reached the other origin";
}

const LayerCase kLayers[] = {{"Hook", Layer::Hook}, {"Filter", Layer::Filter}};

INSTANTIATE_TEST_SUITE_P(Layers, ConfinementLayerTest,
                         ::testing::Combine(::testing::ValuesIn(kLayers),
                                            ::testing::ValuesIn(kAttempts)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::get<1>(param.param).name;
                         });

// Neither layer refuses what the player page needs: a navigation and a frame
// within its own site go through.
TEST(ConfinementLayer, EachLetsThePageMoveWithinItsSite) {
  for (const LayerCase& layerCase : kLayers) {
    SCOPED_TRACE(layerCase.name);
    LoopbackServer site;
    site.Serve("/player",
               AttemptPage("const i = document.createElement('iframe'); i.src = '/frame';"
                           "document.body.appendChild(i); setTimeout(() => location.href = "
                           "'/landing', 200);",
                           "http://127.0.0.1:9"),
               "text/html");
    for (const char* path : {"/alive", "/tried", "/frame", "/landing"}) {
      site.Serve(path, testing::Page(path), "text/html");
    }
    ASSERT_TRUE(site.Start());
    const QUrl player(QString::fromStdString(site.Url("/player")));
    Confinement confinement(layerCase.layer, StripSite(player));
    confinement.Page().load(player);
    EXPECT_TRUE(testing::WaitUntil(
        [&] { return site.Count("/frame") > 0 && site.Count("/landing") > 0; }, kStartTimeoutMs));
  }
}

// What the page's console says stays out of the program's output: a page
// flooding it writes nothing there.
TEST(ConfinedPageTest, ThePagesConsoleIsNotTheProgramsOutput) {
  static int flooded = 0;
  flooded = 0;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.contains(QStringLiteral("flood-line"))) ++flooded;
      });
  LoopbackServer site;
  site.Serve(
      "/player",
      testing::Page("<script>for (let i = 0; i < 2000; ++i) console.error('flood-line ' + i);"
                    "document.title = 'flooded';</script>"),
      "text/html");
  ASSERT_TRUE(site.Start());
  const QUrl player(QString::fromStdString(site.Url("/player")));
  Confinement confinement(Layer::Hook, StripSite(player));
  confinement.Page().load(player);
  // The title comes over the same channel as the console, after it.
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return confinement.Page().title() == QStringLiteral("flooded"); }, kStartTimeoutMs));
  qInstallMessageHandler(previous);
  EXPECT_EQ(flooded, 0);
}

// A service worker would outlive its player page; the filter never lets one
// start, not even from the page's own site.
TEST(StripRequestFilterTest, APageCannotStartAServiceWorker) {
  LoopbackServer site;
  site.Serve("/player",
             testing::Page("<script>navigator.serviceWorker.register('/sw.js').then("
                           "() => fetch('/registered'), () => fetch('/refused'));</script>"),
             "text/html");
  site.Serve("/sw.js", "self.addEventListener('fetch', () => {});", "text/javascript");
  for (const char* path : {"/registered", "/refused"}) site.Serve(path, "", "text/plain");
  ASSERT_TRUE(site.Start());
  const QUrl player(QString::fromStdString(site.Url("/player")));
  // The filter as a strip has it: on the profile, which sees also what no
  // page claims (a worker's script among them).
  StripRequestFilter filter;
  filter.SetSite(StripSite(player));
  QWebEngineProfile profile;
  ConfineProfile(&profile, &filter);
  {
    QWebEnginePage page(&profile);
    page.load(player);
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return site.Count("/refused") + site.Count("/registered") > 0; }, kStartTimeoutMs));
  }
  EXPECT_EQ(site.Count("/refused"), 1);
  EXPECT_EQ(site.Count("/registered"), 0);
  EXPECT_EQ(site.Count("/sw.js"), 0);
}

// A way out the engine does not ask about still leads back to the site.
TEST(ConfinedPageTest, APageThatGoesToABlankPageIsTakenBackToItsAddress) {
  LoopbackServer site;
  site.Serve("/player",
             testing::Page("<script>if (!sessionStorage.left) { sessionStorage.left = 1;"
                           "setTimeout(() => location = 'about:blank', 100); }</script>"),
             "text/html");
  ASSERT_TRUE(site.Start());
  const QUrl player(QString::fromStdString(site.Url("/player")));
  Confinement confinement(Layer::Hook, StripSite(player));
  confinement.Page().load(player);
  EXPECT_TRUE(testing::WaitUntil([&] { return site.Count("/player") >= 2; }, kStartTimeoutMs));
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return confinement.Page().url() == player && confinement.LoadsFinished() >= 2; },
      kStartTimeoutMs));
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // The pages have no view, but the engine asks for this before it starts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
