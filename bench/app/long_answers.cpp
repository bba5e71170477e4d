// How long the window thread is held by search answers far beyond any real
// one: 200,000 lines, and one line whose title is 1, 4 or 20 MiB long
// followed by an ordinary line. For each answer, the largest gap between the
// beats of a 10 ms timer on the GUI thread from the click on 搜索 until the
// lines are in, drawn, and the long line and the next one selected and drawn
// again; beside it the same for an ordinary answer of 100 lines, measured in
// the same run. Run with QT_QPA_PLATFORM=offscreen; the site is a cpp-httplib
// server on loopback.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "bench/resultpage.h"
#include "tests/support/beatwatch.h"
#include "tests/support/busycursor.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/waituntil.h"

namespace qingyou::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1024 * 1024;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One result row carrying only what the program reads: the linked id and the
// title attribute (the anchor's own text is left short, so that a long title
// is sent once and the page stays under the fetch's 32 MiB).
std::string Row(const std::string& origin, int id, const std::string& title) {
  return "<tr><td class=\"ser_list_name\"><a href=\"" + origin + "/" + std::to_string(id) +
         ".html\" title=\"" + title + "\" target=\"_blank\">x</a></td></tr>\n";
}

// `bytes` of UTF-8 title, Chinese and ASCII mixed, whole characters only.
std::string LongTitle(std::size_t bytes) {
  const std::string piece = "晴天 Sunny 稻香 ";
  std::string title;
  title.reserve(bytes + piece.size());
  while (title.size() + piece.size() <= bytes) title += piece;
  title.append(bytes - title.size(), 'a');
  return title;
}

struct Answer {
  std::string name;
  std::string page;
  int lines = 0;
};

std::vector<Answer> Answers(const std::string& origin) {
  std::vector<Answer> answers;
  {
    std::string page = resultpage::Head(origin);
    for (int i = 1; i <= 100; ++i)
      page += Row(origin, 5000000 + i, "晴天（翻唱） " + std::to_string(i));
    answers.push_back({"100 lines (ordinary)", page + resultpage::kFoot, 100});
  }
  {
    std::string page = resultpage::Head(origin);
    for (int i = 1; i <= 200'000; ++i)
      page += Row(origin, 5000000 + i, "晴天 " + std::to_string(i));
    answers.push_back({"200,000 lines", page + resultpage::kFoot, 200'000});
  }
  for (const std::size_t mib : {1, 4, 20}) {
    std::string page = resultpage::Head(origin);
    page += Row(origin, 5000001, LongTitle(mib * kMiB));
    page += Row(origin, 5000002, "稻香 - 吉他弹唱版");
    answers.push_back(
        {"one title of " + std::to_string(mib) + " MiB", page + resultpage::kFoot, 2});
  }
  return answers;
}

std::unique_ptr<Program> OpenShell(const std::string& origin) {
  ProgramOptions options;
  options.site = SongSite{Text::FromBytes(origin)};
  options.makeStrip = [](QWidget*) -> BrowserStrip* { return nullptr; };
  options.warmUp = false;
  auto program = std::make_unique<Program>(std::move(options));
  if (!program->Windows().OpenMain()) return nullptr;
  (void)testing::WaitUntil([&program] { return program->Main()->isVisible(); }, 5s);
  return program;
}

struct Figures {
  double largestGapMs = 0;
  double clickToDrawnMs = 0;
  bool listed = false;
};

// Searches `origin` (which serves `answer` for every search) and draws the
// lines, as a user would see them, under a 10 ms beat.
Figures Measure(const std::string& origin, const Answer& answer) {
  Figures figures;
  std::unique_ptr<Program> program = OpenShell(origin);
  if (!program) return figures;
  MainWindow& main = *program->Main();
  ResultListView& list = *main.List();
  (void)testing::WaitUntil([] { return false; }, 200ms);
  testing::BeatWatch beat;
  const Clock::time_point start = Clock::now();
  main.SearchButton()->click();
  figures.listed = testing::WaitUntil([&] { return !testing::ShowsBusyCursor(main); }, 600s) &&
                   list.ItemCount() == answer.lines;
  // Drawn as it comes, then the first line selected (the long one, where
  // there is one) and the next, each drawn.
  (void)testing::WaitUntil([] { return false; }, 50ms);
  list.viewport()->repaint();
  figures.clickToDrawnMs = Ms(Clock::now() - start);
  for (const int line : {0, 1}) {
    list.SelectItem(line);
    (void)testing::WaitUntil([] { return false; }, 50ms);
    list.viewport()->repaint();
  }
  (void)testing::WaitUntil([] { return false; }, 100ms);
  beat.Stop();
  figures.largestGapMs = Ms(beat.LargestGap());
  return figures;
}

int Run() {
  testing::LoopbackServer server;
  std::mutex mutex;
  std::string current;
  server.Handle("/sfc.aspx", [&](const httplib::Request&, httplib::Response& response) {
    const std::lock_guard lock(mutex);
    response.set_content(current, "text/html; charset=utf-8");
  });
  if (!server.Start()) {
    std::fprintf(stderr, "the loopback site did not start\n");
    return 1;
  }
  std::printf("%-24s %12s %12s %16s\n", "answer", "page MiB", "worst stall", "click to drawn");
  for (const Answer& answer : Answers(server.Origin())) {
    {
      const std::lock_guard lock(mutex);
      current = answer.page;
    }
    const Figures figures = Measure(server.Origin(), answer);
    if (!figures.listed) {
      std::fprintf(stderr, "%s: the search did not list its %d lines\n", answer.name.c_str(),
                   answer.lines);
      return 1;
    }
    std::printf("%-24s %12.1f %9.0f ms %13.0f ms\n", answer.name.c_str(),
                static_cast<double>(answer.page.size()) / kMiB, figures.largestGapMs,
                figures.clickToDrawnMs);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace qingyou::bench

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return qingyou::bench::Run();
}
