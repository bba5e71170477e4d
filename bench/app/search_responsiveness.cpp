// Figures for the search off the window's thread, all from one run:
//  1. the largest gap between the beats of a 10 ms timer on the GUI thread,
//     for an idle main window, during a search whose page drips in over ten
//     seconds, and (the way the search used to run) during the same search
//     run on the GUI thread itself;
//  2. search click to lines drawn in the list, beside a bare libcurl fetch of
//     the same URL and the same search run on the GUI thread, alternating,
//     medians of many rounds.
// Run with QT_QPA_PLATFORM=offscreen; the site is a cpp-httplib server on
// loopback.
#include <curl/curl.h>
#include <httplib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "bench/search/resultpage.h"
#include "search/fetchpage.h"
#include "search/onsearchclicked.h"
#include "tests/support/beatwatch.h"
#include "tests/support/busycursor.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/waituntil.h"

namespace qingyou::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kResults = 100;
constexpr std::chrono::milliseconds kDrip = 10s;
constexpr int kRounds = 100;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The search page: at once on /sfc.aspx, dripped over kDrip on /slow/sfc.aspx.
class Site {
 public:
  Site() {
    server_.Handle("/sfc.aspx", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(page_, "text/html; charset=utf-8");
    });
    server_.Handle("/slow/sfc.aspx", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(
          slowPage_.size(), "text/html; charset=utf-8",
          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            constexpr std::size_t kPieces = 100;
            std::this_thread::sleep_for(kDrip / kPieces);
            const std::size_t step = slowPage_.size() / kPieces + 1;
            sink.write(slowPage_.data() + offset, std::min(step, slowPage_.size() - offset));
            return true;
          });
    });
    started_ = server_.Start();
    // The pages link to the port just bound; made before any search asks
    // for them. The slow site's songs are under /slow.
    page_ = std::string(MakeResultPage(kResults, Origin()).view());
    slowPage_ = std::string(MakeResultPage(kResults, Origin() + "/slow").view());
  }
  [[nodiscard]] bool Started() const { return started_; }
  [[nodiscard]] std::string Origin() const { return server_.Origin(); }

 private:
  testing::LoopbackServer server_;
  bool started_ = false;
  std::string page_, slowPage_;
};

std::unique_ptr<Program> OpenShell(const std::string& origin,
                                   MainWindow::SearchHandler search = {}) {
  ProgramOptions options;
  options.site = SongSite{Text::FromBytes(origin)};
  options.makeStrip = [](QWidget*) -> BrowserStrip* { return nullptr; };
  options.warmUp = false;
  options.search = std::move(search);
  auto program = std::make_unique<Program>(std::move(options));
  if (!program->Windows().OpenMain()) return nullptr;
  (void)testing::WaitUntil([&program] { return program->Main()->isVisible(); }, 5s);
  return program;
}

// The largest gap between beats of a 10 ms timer while `run` runs (it serves
// events itself until it is done).
double LargestGapMs(const std::function<void()>& run) {
  testing::BeatWatch beat;
  run();
  beat.Stop();
  return Ms(beat.LargestGap());
}

void Click(MainWindow& main) {
  main.SearchButton()->click();
}

int Gaps(const Site& site) {
  std::unique_ptr<Program> program = OpenShell(site.Origin() + "/slow");
  if (!program) return 1;
  MainWindow& main = *program->Main();
  const double idle = LargestGapMs([] { (void)testing::WaitUntil([] { return false; }, kDrip); });
  bool listed = false;
  const double worker = LargestGapMs([&] {
    Click(main);
    listed = testing::WaitUntil([&] { return !testing::ShowsBusyCursor(main); }, kDrip + 20s) &&
             main.List()->ItemCount() == kResults;
  });
  if (!listed) {
    std::fprintf(stderr, "the dripping search did not list its songs\n");
    return 1;
  }
  program.reset();

  // The handler run on the GUI thread, as before the worker.
  program = OpenShell(site.Origin() + "/slow", [&site](const Text& keyword, ResultList& list) {
    OnSearchClicked(keyword, list, SongSite{Text::FromBytes(site.Origin() + "/slow")});
  });
  if (!program) return 1;
  MainWindow& blocking = *program->Main();
  const double onGuiThread = LargestGapMs([&] {
    Click(blocking);
    (void)testing::WaitUntil([] { return false; }, 100ms);
  });
  std::printf("largest gap between 10 ms timer beats over %lld s:\n",
              static_cast<long long>(kDrip.count() / 1000));
  std::printf("  idle main window                      %8.1f ms\n", idle);
  std::printf("  dripping search (worker thread)       %8.1f ms\n", worker);
  std::printf("  same search run on the GUI thread     %8.1f ms\n", onGuiThread);
  return 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// One bare GET with a fresh easy handle, as short as libcurl allows.
bool BareFetch(const std::string& url, std::size_t expected) {
  CURL* handle = curl_easy_init();
  std::string body;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  const CURLcode code = curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  return code == CURLE_OK && body.size() == expected;
}

// Searches `origin` for 晴天 (or, with `keyword`, that UTF-8 keyword).
int ClickToList(const std::string& origin, const char* keyword) {
  std::unique_ptr<Program> program = OpenShell(origin);
  // The handler run on the GUI thread, as before the worker.
  std::unique_ptr<Program> blockingShell =
      OpenShell(origin, [&origin](const Text& typed, ResultList& list) {
        OnSearchClicked(typed, list, SongSite{Text::FromBytes(origin)});
      });
  if (!program || !blockingShell) return 1;
  MainWindow& main = *program->Main();
  MainWindow& blocking = *blockingShell->Main();
  const QString typed = QString::fromUtf8(keyword);
  main.KeywordBox()->setText(typed);
  blocking.KeywordBox()->setText(typed);
  std::string url = origin + "/sfc.aspx?key=";
  for (const unsigned char byte : std::string(keyword)) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    url += escaped;
  }
  url += "&kind=1";
  const std::size_t size = FetchPage(Text::FromBytes(url)).size();
  // The lines of the first search are the yardstick of the others.
  Click(blocking);
  QCoreApplication::processEvents();
  const int lines = blocking.List()->ItemCount();
  if (size == 0 || lines == 0) {
    std::fprintf(stderr, "%s lists nothing for %s\n", origin.c_str(), keyword);
    return 1;
  }

  // Each search ends with its lines drawn. Only the window being measured
  // is shown, as the program has one main window: the other's paints would
  // be charged to it. Nothing is left to draw when a round starts.
  const auto showOnly = [](MainWindow& shown, MainWindow& hidden) {
    hidden.hide();
    shown.show();
    QCoreApplication::processEvents();
    shown.repaint();
  };
  std::vector<double> viaProgram, bare, fetchOnly, onGuiThread;
  for (int round = 0; round < kRounds; ++round) {
    showOnly(main, blocking);
    auto start = Clock::now();
    Click(main);
    if (!testing::WaitUntil([&] { return !testing::ShowsBusyCursor(main); }, 10s) ||
        main.List()->ItemCount() != lines) {
      std::fprintf(stderr, "a search did not list its songs\n");
      return 1;
    }
    main.List()->viewport()->repaint();
    viaProgram.push_back(Ms(Clock::now() - start));
    start = Clock::now();
    if (!BareFetch(url, size)) {
      std::fprintf(stderr, "the bare fetch failed\n");
      return 1;
    }
    bare.push_back(Ms(Clock::now() - start));
    start = Clock::now();
    if (FetchPage(Text::FromBytes(url)).size() != size) {
      std::fprintf(stderr, "the program's fetch failed\n");
      return 1;
    }
    fetchOnly.push_back(Ms(Clock::now() - start));
    showOnly(blocking, main);
    start = Clock::now();
    Click(blocking);
    blocking.List()->viewport()->repaint();
    if (blocking.List()->ItemCount() != lines) {
      std::fprintf(stderr, "a search on the GUI thread did not list its songs\n");
      return 1;
    }
    onGuiThread.push_back(Ms(Clock::now() - start));
  }
  const double p = Median(viaProgram);
  const double b = Median(bare);
  const double f = Median(fetchOnly);
  std::printf(
      "search click to %d lines in the list vs a bare libcurl GET of the page "
      "(%zu bytes, %s), medians of %d rounds:\n",
      lines, size, origin.c_str(), kRounds);
  std::printf("  program %.3f ms, bare fetch %.3f ms, ratio %.2fx\n", p, b, p / b);
  std::printf("  (the program's FetchPage alone, on this thread: %.3f ms, %.2fx the bare fetch)\n",
              f, f / b);
  const double g = Median(onGuiThread);
  std::printf("  (the same search run on the GUI thread: %.3f ms, %.2fx the bare fetch;\n", g,
              g / b);
  std::printf("   the program takes %.2fx that)\n", p / g);
  return 0;
}

}  // namespace
}  // namespace qingyou::bench

// search_responsiveness [ORIGIN KEYWORD]: with a site's origin (the bundled
// site, say) and a UTF-8 keyword, the click-to-list rounds search that site
// as well as the built-in one.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const qingyou::bench::Site site;
  if (!site.Started()) {
    std::fprintf(stderr, "the loopback site did not start\n");
    return 1;
  }
  int status = qingyou::bench::ClickToList(site.Origin(), "晴天");
  if (status == 0 && argc > 2) status = qingyou::bench::ClickToList(argv[1], argv[2]);
  if (status == 0) status = qingyou::bench::Gaps(site);
  curl_global_cleanup();
  return status;
}
