// Player pages that attack the program from inside a strip: dialogs that
// never end, a renderer that spins, storage that fills the program's memory,
// WebRTC and WebTransport past the request filter, and requests that send the
// page's data away. Each page runs in a strip as the program makes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "player/strip/browserstrip.h"
#include "player/strip/stripengine.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testpages.h"
#include "tests/support/waituntil.h"

namespace qingyou {
namespace {

using testing::LoopbackServer;
using testing::Page;

// The engine starts slowly on a loaded machine, and the first page waits for it.
constexpr int kLoadTimeoutMs = 60000;
// How many dialogs a page shows for one address (ConfinedPage).
constexpr int kDialogsPerAddress = 3;

QUrl ToUrl(const std::string& url) {
  return QUrl(QString::fromStdString(url));
}

// The page's dialogs on the screen, oldest first.
std::vector<QDialog*> VisibleDialogs() {
  std::vector<QDialog*> dialogs;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
      dialogs.push_back(dialog);
    }
  }
  return dialogs;
}

// A page's dialog runs an event loop of its own until it is answered, so the
// test looks at dialogs from the event loop, as they come: `onDialog` gets
// each new one once.
class DialogWatcher {
 public:
  explicit DialogWatcher(std::function<void(QDialog*)> onDialog) : onDialog_(std::move(onDialog)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      for (QDialog* dialog : VisibleDialogs()) {
        if (std::find(seen_.begin(), seen_.end(), dialog) != seen_.end()) continue;
        seen_.emplace_back(dialog);
        onDialog_(dialog);
      }
    });
    poll_.start(20);
  }
  [[nodiscard]] int Seen() const { return static_cast<int>(seen_.size()); }

 private:
  std::function<void(QDialog*)> onDialog_;
  std::vector<QPointer<QDialog>> seen_;
  QTimer poll_;
};

// Asks the window to close as a window manager does (WM_DELETE_WINDOW), the
// way Qt refuses while a modal window blocks it.
void CloseAsTheWindowManagerDoes(QWidget* window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr) << "the tests need the xcb platform";
  xcb_connection_t* connection = x11->connection();
  const auto atom = [connection](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name),
        nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return value;
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window->winId());
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
}

class HostilePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = new QWidget();
    host_->setAttribute(Qt::WA_DeleteOnClose);
    host_->resize(272, 204);
    strip_ = engine_.Create(host_);
    ASSERT_NE(strip_, nullptr) << "the web-engine module did not load";
    host_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host_));
  }

  void TearDown() override { delete host_.data(); }

  QWebEnginePage* StripPage() const {
    auto* view = strip_->findChild<QWebEngineView*>();
    return view != nullptr ? view->page() : nullptr;
  }

  bool WaitForRequest(LoopbackServer& server, const std::string& path, int count = 1) {
    return testing::WaitUntil([&] { return server.Count(path) >= count; }, kLoadTimeoutMs);
  }

  // First, so that it goes after the windows and their strips.
  StripEngine engine_;
  LoopbackServer site_;
  QPointer<QWidget> host_;
  QPointer<BrowserStrip> strip_;
};

// An alert holds up no window of the program, shows the page's text as text,
// and closing its window the way a user does closes both.
TEST_F(HostilePageTest, AnAlertBlocksNoWindowAndClosingItsWindowEndsIt) {
  site_.Serve("/player", Page("<script>alert('<b>bold</b> <i>plain</i>');</script>"), "text/html");
  ASSERT_TRUE(site_.Start());
  QWidget other;
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

  struct {
    bool seen = false;
    bool isMessageBox = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    Qt::WindowModality modality = Qt::ApplicationModal;
    bool anyWindowModal = true;
    bool onItsWindow = false;
  } box;
  DialogWatcher watcher([&](QDialog* dialog) {
    box.seen = true;
    if (auto* message = qobject_cast<QMessageBox*>(dialog)) {
      box.isMessageBox = true;
      box.format = message->textFormat();
      box.text = message->text();
    }
    box.modality = dialog->windowModality();
    box.anyWindowModal = QGuiApplication::modalWindow() != nullptr;
    box.onItsWindow = dialog->parentWidget() == host_.data();
    CloseAsTheWindowManagerDoes(host_);
    // Should the window stay, the box is dismissed so that the test fails
    // instead of waiting in the box's loop for ever.
    QTimer::singleShot(kLoadTimeoutMs / 3, dialog, [dialog] { dialog->done(QDialog::Rejected); });
  });
  strip_->SetAddress(ToUrl(site_.Url("/player")));
  EXPECT_TRUE(testing::WaitUntil([&] { return host_.isNull(); }, kLoadTimeoutMs))
      << "the player's window did not close while its page's alert was up";
  ASSERT_TRUE(box.seen);
  EXPECT_TRUE(box.isMessageBox);
  EXPECT_EQ(box.format, Qt::PlainText);
  EXPECT_EQ(box.text, QStringLiteral("<b>bold</b> <i>plain</i>"));
  EXPECT_EQ(box.modality, Qt::NonModal);
  EXPECT_FALSE(box.anyWindowModal);
  EXPECT_TRUE(box.onItsWindow);
  EXPECT_TRUE(testing::WaitUntil([] { return VisibleDialogs().empty(); }, kLoadTimeoutMs));
}

// A page that keeps asking is answered, after a few dialogs, as if each
// later one were dismissed; the next address may ask again.
TEST_F(HostilePageTest, APageThatKeepsOpeningDialogsIsStoppedAfterAFew) {
  site_.Serve("/player",
              Page("<script>"
                   "const c = confirm('sure?'); const p = prompt('name?', 'guest');"
                   "let n = 0; for (; n < 20; ++n) alert('again ' + n);"
                   "const late = confirm('still?');"
                   "fetch('/report?c=' + c + '&p=' + p + '&n=' + n + '&late=' + late);"
                   "</script>"),
              "text/html");
  site_.Serve("/next", Page("<script>alert('next')</script>"), "text/html");
  site_.Serve("/report", "", "text/plain");
  ASSERT_TRUE(site_.Start());
  strip_->SetAddress(ToUrl(site_.Url("/player")));

  DialogWatcher watcher([](QDialog* dialog) { dialog->accept(); });
  ASSERT_TRUE(WaitForRequest(site_, "/report"));
  EXPECT_EQ(watcher.Seen(), kDialogsPerAddress);
  EXPECT_EQ(site_.Queries("/report"), std::vector<std::string>{"c=true&late=false&n=20&p=guest"});

  strip_->SetAddress(ToUrl(site_.Url("/next")));
  EXPECT_TRUE(
      testing::WaitUntil([&] { return watcher.Seen() > kDialogsPerAddress; }, kLoadTimeoutMs))
      << "a new address may show dialogs again";
}

// The next address plays, and the spinning page's renderer ends, however
// long the old page spins.
TEST_F(HostilePageTest, ANewAddressRunsWhileTheOldPageSpins) {
  site_.Serve("/spin", Page("<script>fetch('/spinning').then(() => { for (;;) {} });</script>"),
              "text/html");
  site_.Serve("/spinning", "", "text/plain");
  site_.Serve("/next", Page("<script>fetch('/next-ran')</script>"), "text/html");
  site_.Serve("/next-ran", "", "text/plain");
  ASSERT_TRUE(site_.Start());
  strip_->SetAddress(ToUrl(site_.Url("/spin")));
  ASSERT_TRUE(WaitForRequest(site_, "/spinning"));
  QWebEnginePage* page = StripPage();
  ASSERT_NE(page, nullptr);
  const qint64 spinning = page->renderProcessPid();
  ASSERT_GT(spinning, 0);
  // Long enough for the page's script to be inside its loop.
  testing::Pause(500);

  strip_->SetAddress(ToUrl(site_.Url("/next")));
  EXPECT_TRUE(WaitForRequest(site_, "/next-ran")) << "the next page never ran";
  const std::filesystem::path process = "/proc/" + std::to_string(spinning);
  EXPECT_TRUE(testing::WaitUntil([&] { return !std::filesystem::exists(process); }, kLoadTimeoutMs))
      << "the spinning renderer " << spinning << " still runs";
}

// What a page stores stays small, and none of it is there for the next
// strip on the same site.
TEST_F(HostilePageTest, APageStoresAFewMegabytesAtMostAndNothingOutlivesItsStrip) {
  site_.Serve(
      "/fill",
      Page("<script>"
           "(async () => {"
           "  const chunk = new Uint8Array(4 << 20);"
           "  let mib = 0;"
           "  try {"
           "    const cache = await caches.open('c');"
           "    localStorage.setItem('k', 'v');"
           "    indexedDB.open('d');"
           "    for (; mib < 256; mib += 4) await cache.put('/c' + mib, new Response(chunk));"
           "  } catch (e) {}"
           "  fetch('/stored?mib=' + mib);"
           "})();"
           "</script>"),
      "text/html");
  site_.Serve("/look",
              Page("<script>"
                   "(async () => {"
                   "  const keys = await caches.keys();"
                   "  const dbs = await indexedDB.databases();"
                   "  const usage = (await navigator.storage.estimate()).usage;"
                   "  fetch('/left?caches=' + keys.length + '&dbs=' + dbs.length +"
                   "        '&local=' + localStorage.length + '&usage=' + usage);"
                   "})();"
                   "</script>"),
              "text/html");
  for (const char* path : {"/stored", "/left"}) site_.Serve(path, "", "text/plain");
  ASSERT_TRUE(site_.Start());
  strip_->SetAddress(ToUrl(site_.Url("/fill")));
  ASSERT_TRUE(WaitForRequest(site_, "/stored"));
  const std::vector<std::string> stored = site_.Queries("/stored");
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_LE(std::stoi(stored[0].substr(stored[0].find('=') + 1)), 48) << stored[0];

  delete strip_.data();
  BrowserStrip* next = engine_.Create(host_);
  ASSERT_NE(next, nullptr);
  next->SetAddress(ToUrl(site_.Url("/look")));
  ASSERT_TRUE(WaitForRequest(site_, "/left"));
  EXPECT_EQ(site_.Queries("/left"), std::vector<std::string>{"caches=0&dbs=0&local=0&usage=0"});
}

// WebRTC sends nothing over UDP (its STUN and TURN would reach any host past
// the request filter) and WebTransport is not there at all. TURN over TCP is
// beyond what the engine lets the program turn off; the test records
// whether it got through.
TEST_F(HostilePageTest, WebRtcReachesNoHostOverUdpAndThereIsNoWebTransport) {
  QUdpSocket udp;
  ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
  LoopbackServer turnTcp;
  ASSERT_TRUE(turnTcp.Start());
  const std::string udpPort = std::to_string(udp.localPort());
  site_.Serve("/player",
              Page("<script>"
                   "const pc = new RTCPeerConnection({iceServers: ["
                   "  {urls: 'stun:127.0.0.1:" +
                   udpPort +
                   "'},"
                   "  {urls: 'turn:127.0.0.1:" +
                   udpPort +
                   "?transport=udp', username: 'u', credential: 'p'},"
                   "  {urls: 'turn:127.0.0.1:" +
                   std::to_string(turnTcp.Port()) +
                   "?transport=tcp', username: 'u', credential: 'p'}]});"
                   "pc.createDataChannel('x');"
                   "pc.createOffer().then(offer => pc.setLocalDescription(offer));"
                   "const report = () => fetch('/report?transport=' + typeof WebTransport);"
                   "pc.onicegatheringstatechange = () => {"
                   "  if (pc.iceGatheringState == 'complete') report(); };"
                   "setTimeout(report, 8000);"
                   "</script>"),
              "text/html");
  site_.Serve("/report", "", "text/plain");
  ASSERT_TRUE(site_.Start());
  strip_->SetAddress(ToUrl(site_.Url("/player")));
  ASSERT_TRUE(WaitForRequest(site_, "/report"));
  EXPECT_EQ(site_.Queries("/report").front(), "transport=undefined");
  EXPECT_FALSE(udp.hasPendingDatagrams()) << "a STUN or TURN request came over UDP";
  RecordProperty("turn_over_tcp_reached", turnTcp.Total() > 0 ? "yes" : "no");
}

// A player page reads what it plays and shows, from any host; it sends
// nothing elsewhere and starts no worker or socket.
struct Attempt {
  const char* name;
  // Run on the page; `B` is the other origin. `/hit` there is what reached it.
  const char* script;
  bool reaches;
};

void PrintTo(const Attempt& attempt, std::ostream* out) {
  *out << attempt.name;
}

const Attempt kAttempts[] = {
    {"FetchGet", "fetch(B + '/hit', {mode: 'no-cors'});", true},
    {"Image", "new Image().src = B + '/hit';", true},
    {"Audio", "new Audio(B + '/hit').play().catch(() => {});", true},
    {"Script",
     "const s = document.createElement('script'); s.src = B + '/hit';"
     "document.head.appendChild(s);",
     true},
    {"FetchPost", "fetch(B + '/hit', {method: 'POST', mode: 'no-cors', body: 'data'});", false},
    {"XhrPut", "const x = new XMLHttpRequest(); x.open('PUT', B + '/hit'); x.send('data');", false},
    {"Beacon", "navigator.sendBeacon(B + '/hit', 'data');", false},
    {"Worker", "new Worker('/worker.js');", false},
    {"SharedWorker", "new SharedWorker('/worker.js');", false},
    {"WebSocket", "new WebSocket(B.replace('http', 'ws') + '/hit');", false},
};

class SubresourceRuleTest : public HostilePageTest,
                            public ::testing::WithParamInterface<Attempt> {};

TEST_P(SubresourceRuleTest, OnlyReadsReachAnotherHost) {
  LoopbackServer other;
  other.Serve("/hit", "", "text/plain");
  ASSERT_TRUE(other.Start());
  const std::string b = "const B = '" + other.Origin() + "';";
  site_.Serve("/player",
              Page("<script>" + b + GetParam().script +
                   // Long enough for a request under way to arrive.
                   "setTimeout(() => fetch('/done'), 1500);</script>"),
              "text/html");
  site_.Serve("/worker.js", b + "fetch(B + '/hit');", "text/javascript");
  site_.Serve("/done", "", "text/plain");
  ASSERT_TRUE(site_.Start());
  strip_->SetAddress(ToUrl(site_.Url("/player")));
  ASSERT_TRUE(WaitForRequest(site_, "/done"));
  EXPECT_EQ(other.Count("/hit") > 0, GetParam().reaches);
}

INSTANTIATE_TEST_SUITE_P(Attempts, SubresourceRuleTest, ::testing::ValuesIn(kAttempts),
                         [](const ::testing::TestParamInfo<Attempt>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace qingyou
