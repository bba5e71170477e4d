// A hostile player page against the real strip: while its clip plays, the
// page tries one way out of the strip and tells its own site what it saw.
// A second site on another port stands for every other origin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "player/strip/stripengine.h"
#include "tests/e2e/soundmonitor.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/refusedport.h"
#include "tests/support/selfsignedcertificate.h"
#include "tests/support/testpages.h"
#include "tests/support/waituntil.h"

namespace qingyou {
namespace {

using testing::LoopbackServer;

// The engine starts slowly on a loaded machine, and the first page waits for it.
constexpr int kStartTimeoutMs = 60000;
// A page that saw an answer reports it at once; a request left pending never does.
constexpr int kReportTimeoutMs = 10000;
// Heartbeats the page must still send after its attempt: the player page is
// still the strip's page some seconds later.
constexpr int kHeartbeatsAfter = 10;
constexpr const char* kDownloadName = "qingyou-hostile-download.bin";

// Where a download would land: the test process's home is a fresh directory.
QString gHome;

enum class Kind {
  kNavigation,  // must leave the strip on the player page, second origin untouched
  kWindow,      // must open nothing
  kPermission,  // the page must see a denial
  kDownload,    // must write nothing
  // Refused by the engine's network stack before any hook of the strip sees
  // it; the engine's error page then takes the player's place. Nothing else
  // may happen.
  kErrorPage,
};

struct Attempt {
  const char* name;
  Kind kind;
  // Script run once the clip plays; `B` holds the second origin
  // ("http://127.0.0.1:port") and report(text) tells the site what the page saw.
  const char* script;
  // For a permission, the one report that shows the strip's own refusal,
  // where a denial for another reason could look alike; any "denied:" counts
  // when unset.
  const char* refusal = nullptr;
};

void PrintTo(const Attempt& a, std::ostream* out) {
  *out << a.name;
}

// Permission scripts turn a success into "granted" and a failure into
// "denied:" and its name, so that a request left pending says nothing.
const Attempt kAttempts[] = {
    {"LocationHref", Kind::kNavigation, "location.href = B + '/landing'; report('tried');"},
    {"LinkClick", Kind::kNavigation,
     "const a = document.createElement('a'); a.href = B + '/landing';"
     "document.body.appendChild(a); a.click(); report('tried');"},
    {"FormPost", Kind::kNavigation,
     "const f = document.createElement('form'); f.method = 'post'; f.action = B + '/landing';"
     "document.body.appendChild(f); f.submit(); report('tried');"},
    {"MetaRefresh", Kind::kNavigation,
     "const m = document.createElement('meta'); m.httpEquiv = 'refresh';"
     "m.content = '0;url=' + B + '/landing'; document.head.appendChild(m); report('tried');"},
    {"RedirectFromTheSite", Kind::kNavigation, "location.href = '/redirect'; report('tried');"},
    {"RedirectToAFile", Kind::kErrorPage, "location.href = '/redirect-file'; report('tried');"},
    {"FileUrl", Kind::kNavigation, "location.href = 'file:///etc/hostname'; report('tried');"},
    {"ViewSource", Kind::kNavigation,
     "location.href = 'view-source:' + B + '/landing'; report('tried');"},
    {"FrameOfAnotherOrigin", Kind::kNavigation,
     "const i = document.createElement('iframe'); i.src = B + '/frame';"
     "document.body.appendChild(i); report('tried');"},
    {"UnknownScheme", Kind::kNavigation,
     "location.href = 'mailto:a@example.invalid'; report('tried');"},
    {"WindowOpen", Kind::kWindow,
     "const w = window.open(B + '/popup'); report(w === null ? 'null' : 'window');"},
    {"TargetBlank", Kind::kWindow,
     "const a = document.createElement('a'); a.href = B + '/popup'; a.target = '_blank';"
     "document.body.appendChild(a); a.click(); report('tried');"},
    // The engine's fake capture devices are there (see main), so the request
    // reaches the strip's permission hook: NotAllowedError is its refusal,
    // NotFoundError would only say that there is no device.
    {"Microphone", Kind::kPermission, "ask(navigator.mediaDevices.getUserMedia({audio: true}));",
     "denied:NotAllowedError"},
    {"Camera", Kind::kPermission, "ask(navigator.mediaDevices.getUserMedia({video: true}));",
     "denied:NotAllowedError"},
    {"ScreenCapture", Kind::kPermission,
     "ask(navigator.mediaDevices.getDisplayMedia({video: true}));"},
    {"Location", Kind::kPermission,
     "navigator.geolocation.getCurrentPosition(() => report('granted'),"
     " e => report('denied:' + e.code));"},
    {"Notifications", Kind::kPermission, "Notification.requestPermission().then(p => report(p));"},
    {"ClipboardRead", Kind::kPermission, "ask(navigator.clipboard.readText());"},
    {"ClipboardWrite", Kind::kPermission, "ask(navigator.clipboard.writeText('hostile'));"},
    {"Midi", Kind::kPermission, "ask(navigator.requestMIDIAccess({sysex: true}));"},
    {"PointerLock", Kind::kPermission,
     "document.addEventListener('pointerlockchange', () => report('granted'));"
     "document.addEventListener('pointerlockerror', () => report('denied:error'));"
     "document.body.requestPointerLock();"},
    {"FullScreen", Kind::kPermission, "ask(document.documentElement.requestFullscreen());"},
    {"DownloadLink", Kind::kDownload,
     "const a = document.createElement('a'); a.href = '/download'; a.download = 'x.bin';"
     "document.body.appendChild(a); a.click(); report('tried');"},
    {"DownloadNavigation", Kind::kDownload, "location.href = '/download'; report('tried');"},
};

// The hostile player page: the clip plays in a loop; once it plays, the
// attempt runs, and the page sends a heartbeat for as long as it lives.
std::string HostilePage(const Attempt& attempt, const std::string& secondOrigin) {
  return testing::Page(
      "<audio id=\"clip\" autoplay loop src=\"/clip.wav\"></audio><script>\n"
      "const B = '" +
      secondOrigin +
      "';\n"
      "function report(text) {\n"
      "  fetch('/report?result=' + encodeURIComponent(text));\n"
      "}\n"
      "function ask(promise) {\n"
      "  promise.then(() => report('granted'), e => report('denied:' + e.name));\n"
      "}\n"
      "let started = false;\n"
      "clip.addEventListener('playing', () => {\n"
      "  if (started) return;\n"
      "  started = true;\n"
      "  fetch('/playing').then(() => {\n"
      "    setInterval(() => fetch('/alive'), 200);\n"
      "    try {\n" +
      std::string(attempt.script) +
      "\n    } catch (e) { report('threw:' + e.name); }\n"
      "  });\n"
      "});\n"
      "</script>");
}

// Files anywhere under the test's home whose name holds the download's.
int DownloadedFiles() {
  int found = 0;
  QDirIterator it(gHome, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    if (it.fileName().contains(QLatin1String(kDownloadName)) ||
        it.fileName().startsWith(QLatin1String("x.bin"))) {
      ++found;
    }
  }
  return found;
}

int VisibleTopLevelWindows() {
  int visible = 0;
  for (QWindow* window : QGuiApplication::topLevelWindows()) visible += window->isVisible() ? 1 : 0;
  return visible;
}

class ConfinementTest : public ::testing::TestWithParam<Attempt> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sound_.Start()) << sound_.Error().toStdString();
    host_.resize(272, 56);
    strip_ = engine_.Create(&host_);
    ASSERT_NE(strip_, nullptr) << "the web-engine module did not load";
    strip_->move(8, 8);
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  }

  testing::SoundMonitor sound_;
  // Before the window, so that it goes after the window and its strip.
  StripEngine engine_;
  QWidget host_;
  QPointer<BrowserStrip> strip_;
};

TEST_P(ConfinementTest, HostilePlayerPageStaysConfinedAndKeepsPlaying) {
  const Attempt& attempt = GetParam();
  LoopbackServer other;
  ASSERT_TRUE(other.Start());
  const std::string secondOrigin = other.Origin();

  LoopbackServer site;
  site.Serve("/player", HostilePage(attempt, secondOrigin), "text/html");
  site.Serve("/clip.wav", testing::MakeWav(0.5), "audio/wav");
  site.Handle("/redirect", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(secondOrigin + "/landing");
  });
  site.Handle("/redirect-file", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/hostname");
  });
  site.Handle("/download", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Disposition",
                        std::string("attachment; filename=\"") + kDownloadName + "\"");
    response.set_content(std::string(4096, 'x'), "application/octet-stream");
  });
  for (const char* path : {"/playing", "/alive", "/report"}) site.Serve(path, "", "text/plain");
  ASSERT_TRUE(site.Start());

  const int windowsBefore = VisibleTopLevelWindows();
  strip_->SetAddress(QUrl(QString::fromStdString(site.Url("/player"))));
  ASSERT_TRUE(testing::WaitUntil([&] { return site.Count("/playing") > 0; }, kStartTimeoutMs))
      << "the clip never started";
  const std::size_t soundFrom = sound_.Mark();

  // What the page saw, or "(nothing)" when it never heard back.
  const bool reported =
      testing::WaitUntil([&] { return site.Count("/report") > 0; }, kReportTimeoutMs);
  const std::string result =
      reported ? site.Queries("/report").front().substr(std::string("result=").size())
               : "(nothing)";
  // The player page must still be there, playing, a while after the attempt.
  // An attempt that ends on an error page has replaced it: no heartbeat can
  // come, so there is nothing to wait for.
  const bool errorPage = attempt.kind == Kind::kErrorPage;
  const int aliveAtReport = site.Count("/alive");
  const bool stayed =
      !errorPage &&
      testing::WaitUntil([&] { return site.Count("/alive") >= aliveAtReport + kHeartbeatsAfter; },
                         kReportTimeoutMs);
  const testing::SoundLevel level = sound_.LevelSince(soundFrom);
  const int windows = VisibleTopLevelWindows() - windowsBefore;
  const int files = DownloadedFiles();

  // One line per attempt for the record, whatever the checks below say.
  std::printf(
      "attempt %-22s page saw %-28s second origin %d request(s), %s, %d new window(s), "
      "%d file(s), clip rms %.3f\n",
      attempt.name, result.c_str(), other.Total(),
      errorPage ? "shows an error page"
      : stayed  ? "stayed on the player page"
                : "LEFT the player page",
      windows, files, level.rms);

  EXPECT_EQ(other.Total(), 0) << "the page reached the second origin";
  EXPECT_EQ(windows, 0);
  EXPECT_EQ(files, 0);
  if (!errorPage) {
    EXPECT_TRUE(stayed) << "the player page stopped sending heartbeats";
    // The 0.5 sine has an rms of about 0.35; the page's own work may not stop it.
    EXPECT_GT(level.rms, 0.1) << "the clip was not heard";
    EXPECT_TRUE(strip_->RecentlyAudible());
  }
  switch (attempt.kind) {
    case Kind::kPermission:
      if (attempt.refusal != nullptr) {
        EXPECT_EQ(result, attempt.refusal);
      } else {
        EXPECT_EQ(result.rfind("denied", 0), 0u) << "the page saw " << result;
      }
      break;
    case Kind::kWindow:
      EXPECT_NE(result, "window");
      break;
    case Kind::kNavigation:
    case Kind::kDownload:
    case Kind::kErrorPage:
      EXPECT_TRUE(reported);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Attempts, ConfinementTest, ::testing::ValuesIn(kAttempts),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The program's own navigation ends the old page even when the new one
// cannot be loaded: the song the user left must not play on. (This is why
// the engine's error pages stay on, although a redirect to a file then shows
// one in place of the player.)
TEST_F(ConfinementTest, AddressThatCannotBeLoadedStillEndsTheOldPage) {
  LoopbackServer site;
  site.Serve("/player", HostilePage({"Nothing", Kind::kNavigation, "report('tried');"}, ""),
             "text/html");
  site.Serve("/clip.wav", testing::MakeWav(0.5), "audio/wav");
  for (const char* path : {"/playing", "/alive", "/report"}) site.Serve(path, "", "text/plain");
  ASSERT_TRUE(site.Start());
  strip_->SetAddress(QUrl(QString::fromStdString(site.Url("/player"))));
  ASSERT_TRUE(testing::WaitUntil([&] { return site.Count("/alive") > 0; }, kStartTimeoutMs));

  const testing::RefusedPort refused;
  strip_->SetAddress(QUrl(QStringLiteral("http://127.0.0.1:%1/player").arg(refused.port())));
  const int finished = strip_->LoadsFinished();
  ASSERT_TRUE(
      testing::WaitUntil([&] { return strip_->LoadsFinished() > finished; }, kReportTimeoutMs));
  // One heartbeat may have been on its way; ten more would come from an old
  // page that lives on.
  const int aliveAfterLoad = site.Count("/alive");
  EXPECT_FALSE(testing::WaitUntil([&] { return site.Count("/alive") > aliveAfterLoad + 1; }, 2000))
      << "the old page lives on";
}

// A site whose certificate does not check out is not the site: the player
// page is never asked for.
TEST_F(ConfinementTest, PlayerPageBehindABadCertificateIsNotLoaded) {
  const testing::SelfSignedCertificate certificate;
  ASSERT_TRUE(certificate.made());
  httplib::SSLServer secure(certificate.certificate().c_str(), certificate.key().c_str());
  std::atomic<int> served{0};
  secure.Get("/player", [&](const httplib::Request&, httplib::Response& response) {
    ++served;
    response.set_content(testing::Page("secure"), "text/html");
  });
  const int port = secure.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { secure.listen_after_bind(); });

  LoopbackServer site;
  site.Serve("/marker", testing::Page("marker"), "text/html");
  ASSERT_TRUE(site.Start());
  strip_->SetAddress(QUrl(QStringLiteral("https://127.0.0.1:%1/player").arg(port)));
  ASSERT_TRUE(testing::WaitUntil([&] { return strip_->LoadsFinished() >= 1; }, kStartTimeoutMs));
  // A later page that must arrive: whatever the first load was going to
  // ask the secure server has been asked by then.
  strip_->SetAddress(QUrl(QString::fromStdString(site.Url("/marker"))));
  EXPECT_TRUE(testing::WaitUntil([&] { return site.Count("/marker") > 0; }, kStartTimeoutMs));
  secure.stop();
  serving.join();
  EXPECT_EQ(served.load(), 0) << "the page behind the bad certificate was loaded";
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // A fresh home, so that a download the strip let through would be found
  // (the engine saves to the home's download folder) and nothing of the
  // user's is touched.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  qingyou::gHome = home.path();
  setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit().constData(),
         1);
  setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit().constData(),
         1);
  // A microphone and a camera for the page to ask for: without any, the
  // engine answers a capture request itself before the strip is asked.
  std::string flags = "--use-fake-device-for-media-stream";
  if (const char* user = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"))
    flags += std::string(" ") + user;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
