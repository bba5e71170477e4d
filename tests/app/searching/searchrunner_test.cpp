#include "app/searching/searchrunner.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/runtimeerrorrelay.h"
#include "app/widgets/resultlistview.h"
#include "search/vectorresultlist.h"
#include "tests/app/apptestsupport.h"
#include "tests/app/searching/searchsite.h"
#include "tests/support/beatwatch.h"
#include "tests/support/busycursor.h"
#include "tests/support/modalbox.h"
#include "tests/support/resultpage.h"
#include "tests/support/scopedenv.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/waituntil.h"
#include "text/allocator.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"

namespace qingyou {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Connection;
using testing::Drip;
using testing::kSearchLimitMs;
using testing::PageFor;
using testing::ResponseHead;
using testing::ScriptedServer;
using testing::SearchSite;
using testing::ShowsBusyCursor;
using testing::WaitUntil;

// The expected lines of a search for `key` that lists `count` songs.
std::vector<std::string> LinesFor(const std::string& key, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    lines.push_back(std::to_string(i) + "     " + key + " song " + std::to_string(i));
  }
  return lines;
}

std::vector<std::string> Lines(const ResultListView& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.ItemCount(); ++i) lines.push_back(list.ItemText(i).str());
  return lines;
}

// A program whose search goes to a loopback site.
class AsyncSearchTest : public testing::SiteShellTest {};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(AsyncSearchTest, WhileTheAnswerDripsTheWindowTicksRepaintsAndShowsTheBusyCursor) {
  const SearchSite site(
      [](Connection& connection, const std::string& key, const std::string& origin) {
        const std::string page = PageFor(origin, key, 3);
        (void)Drip(connection, ResponseHead(page.size()) + page, 40, 2s);
      });
  MainWindow* main = Open(site);
  ASSERT_NE(main, nullptr);
  ASSERT_FALSE(ShowsBusyCursor(*main));

  PaintCounter counter(main);
  testing::BeatWatch beat([main] { main->update(); });

  Click(*main, QStringLiteral("drip"));
  EXPECT_TRUE(ShowsBusyCursor(*main));
  EXPECT_EQ(main->List()->ItemCount(), 0);
  const int paintsAtClick = counter.paints;
  ASSERT_TRUE(WaitForSearchEnd(*main));
  beat.Stop();

  // A window that waited for the page would miss beats for the whole two
  // seconds. The bound leaves room for a loaded machine, where even an idle
  // window misses a few beats; bench/app/search_responsiveness measures the
  // gap itself beside an idle window's.
  EXPECT_LT(beat.LargestGap(), 500ms);
  // The drip takes two seconds; a window that repaints does so many times.
  EXPECT_GT(counter.paints - paintsAtClick, 10);
  EXPECT_EQ(Lines(*main->List()), LinesFor("drip", 3));
  EXPECT_EQ(main->List()->GetItemValue(0), 101);
  EXPECT_EQ(main->List()->CurrentIndex(), -1);
}

TEST_F(AsyncSearchTest, ASecondClickReplacesTheRunningSearchAndClosesItsTransfer) {
  std::atomic<bool> firstClosed{false};
  const SearchSite site(
      [&](Connection& connection, const std::string& key, const std::string& origin) {
        if (key == "first") {
          // Half a page, then nothing: only a cancel ends this transfer soon.
          const std::string page = PageFor(origin, key, 5);
          connection.Send(ResponseHead(page.size()) + page.substr(0, page.size() / 2));
          firstClosed = connection.WaitForPeerClose(std::chrono::milliseconds(kSearchLimitMs));
          return;
        }
        const std::string page = PageFor(origin, key, 2);
        connection.Send(ResponseHead(page.size()) + page);
      });
  MainWindow* main = Open(site);
  ASSERT_NE(main, nullptr);

  Click(*main, QStringLiteral("first"));
  ASSERT_TRUE(WaitUntil([&] { return site.RequestCount() == 1; }, kSearchLimitMs));
  Click(*main, QStringLiteral("second"));
  EXPECT_TRUE(ShowsBusyCursor(*main));
  ASSERT_TRUE(WaitForSearchEnd(*main));

  EXPECT_EQ(Lines(*main->List()), LinesFor("second", 2));
  EXPECT_TRUE(WaitUntil([&] { return firstClosed.load(); }, kSearchLimitMs));
  EXPECT_TRUE(
      WaitUntil([&] { return program_->Searches()->SearchesInFlight() == 0; }, kSearchLimitMs));
}

// Each search lists as many songs as the digit in its key plus one, so lines
// of an earlier search, or numbers that go on from one, would show.
TEST_F(AsyncSearchTest, TenQuickClicksListExactlyTheLastSearchNumberedFromOne) {
  const SearchSite site(
      [](Connection& connection, const std::string& key, const std::string& origin) {
        const int count = key.empty() ? 1 : key.back() - '0' + 1;
        const std::string page = PageFor(origin, key, count);
        (void)Drip(connection, ResponseHead(page.size()) + page, 5, 100ms);
      });
  MainWindow* main = Open(site);
  ASSERT_NE(main, nullptr);

  for (int i = 0; i < 10; ++i) Click(*main, QStringLiteral("k%1").arg(i));
  ASSERT_TRUE(WaitForSearchEnd(*main));
  EXPECT_EQ(Lines(*main->List()), LinesFor("k9", 10));
  // Lines that came late from a replaced search would land after this.
  EXPECT_TRUE(
      WaitUntil([&] { return program_->Searches()->SearchesInFlight() == 0; }, kSearchLimitMs));
  EXPECT_EQ(Lines(*main->List()), LinesFor("k9", 10));
  // The threads of the replaced searches end; one waits for the next search.
  EXPECT_TRUE(WaitUntil([&] { return program_->Searches()->ThreadCount() == 1; }, kSearchLimitMs));
}

TEST_F(AsyncSearchTest, AFailedSearchLeavesTheListEmptyAndTheCursorPlain) {
  // A site that closes every connection without a word.
  const SearchSite site([](Connection&, const std::string&, const std::string&) {});
  MainWindow* main = Open(site);
  ASSERT_NE(main, nullptr);
  main->List()->AddItem(Text("from before"), 1, Text("from before"));
  Click(*main, QStringLiteral("x"));
  EXPECT_EQ(main->List()->ItemCount(), 0);
  ASSERT_TRUE(WaitForSearchEnd(*main));
  EXPECT_EQ(main->List()->ItemCount(), 0);
  EXPECT_EQ(main->cursor().shape(), Qt::ArrowCursor);
}

struct CloseCase {
  const char* name;
  std::function<void(MainWindow&)> close;
};

// The program ends at once when the main window closes and no player window
// is open; a search that never gets an answer must not hold it up.
TEST_F(AsyncSearchTest, ClosingTheMainWindowDuringASearchEndsTheProgramAndTheTransfer) {
  const CloseCase cases[] = {
      {"Esc", [](MainWindow& main) { QTest::keyClick(&main, Qt::Key_Escape); }},
      {"window manager", [](MainWindow& main) { main.close(); }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> peerClosed{false};
    const SearchSite site([&](Connection& connection, const std::string&, const std::string&) {
      peerClosed = connection.WaitForPeerClose(std::chrono::milliseconds(kSearchLimitMs));
    });
    MainWindow* main = Open(site);
    ASSERT_NE(main, nullptr);
    Click(*main, QStringLiteral("never"));
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount() == 1; }, kSearchLimitMs));

    const auto closing = Clock::now();
    QTimer::singleShot(0, main, [main, &c] { c.close(*main); });
    // A deadline far below the fetch's own limits: only the cancel ends the
    // loop this soon.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    giveUp.start(5000);
    EXPECT_EQ(program_->Windows().Run(), 0);
    giveUp.stop();
    EXPECT_FALSE(testing::IsOpen(*program_, WindowId::Main));
    EXPECT_FALSE(program_->Searches()->Busy());
    // The program waits for the search thread as it goes; without the cancel
    // that would take until the fetch's own limits, half a minute.
    program_.reset();
    EXPECT_LT(Clock::now() - closing, 5s);
    EXPECT_TRUE(WaitUntil([&] { return peerClosed.load(); }, kSearchLimitMs));
  }
}

// Searches one after another run on the worker that waits after each: every
// search lists its own lines, and no thread piles up.
TEST(SearchRunnerTest, SearchesOneAfterAnotherEachListTheirOwnLinesOnOneWaitingWorker) {
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  SearchRunner runner([&](const Text& keyword, ResultList& list, FetchCancel&) {
    {
      const std::lock_guard lock(mutex);
      threads.push_back(std::this_thread::get_id());
    }
    for (int i = 1; i <= 3; ++i) list.AddItem(keyword, i, keyword);
  });
  VectorResultList list;
  for (const char* keyword : {"first", "second", "third"}) {
    SCOPED_TRACE(keyword);
    runner.Start(Text(keyword), list);
    ASSERT_TRUE(WaitUntil([&] { return !runner.Busy(); }, kSearchLimitMs));
    ASSERT_EQ(list.items().size(), 3u);
    for (const VectorResultList::Item& item : list.items()) EXPECT_EQ(item.display, Text(keyword));
    EXPECT_EQ(runner.ThreadCount(), 1);
  }
  const std::lock_guard lock(mutex);
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_EQ(threads[1], threads[0]);
  EXPECT_EQ(threads[2], threads[0]);
}

// Searches started back to back while one worker waits: the first goes to
// that worker, each later one to a thread of its own, since the waiting
// worker may not have taken the first yet. Every search runs exactly once
// (a replaced one too: its run is how it ends) and none is left in flight.
// A round is over in microseconds, far less than a thread takes to wake, so
// a search that overwrote one not yet taken would show within a few rounds.
TEST(SearchRunnerTest, BackToBackSearchesWhileAWorkerWaitsEachRunExactlyOnce) {
  constexpr int kRounds = 200;
  constexpr int kSearchesPerRound = 4;
  std::mutex mutex;
  std::map<std::string, int> runs;
  SearchRunner runner([&](const Text& keyword, ResultList& list, FetchCancel&) {
    {
      const std::lock_guard lock(mutex);
      ++runs[keyword.str()];
    }
    list.AddItem(keyword, 1, keyword);
  });
  VectorResultList list;
  const auto settled = [&runner] {
    return !runner.Busy() && runner.SearchesInFlight() == 0 && runner.ThreadCount() == 1;
  };
  // Leaves its worker waiting for the next search.
  runner.Start(Text("first"), list);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(WaitUntil(settled, kSearchLimitMs))
        << "not settled with one waiting worker: " << runner.SearchesInFlight()
        << " searches in flight, " << runner.ThreadCount() << " threads";
    std::vector<std::string> keywords;
    for (int i = 0; i < kSearchesPerRound; ++i) {
      keywords.push_back("r" + std::to_string(round) + "s" + std::to_string(i));
      runner.Start(Text::FromBytes(keywords.back()), list);
    }
    const bool settledAgain = WaitUntil(settled, kSearchLimitMs);
    {
      const std::lock_guard lock(mutex);
      for (const std::string& keyword : keywords) {
        EXPECT_EQ(runs[keyword], 1) << "times the search for " << keyword << " ran";
      }
    }
    ASSERT_TRUE(settledAgain) << runner.SearchesInFlight() << " searches left in flight, "
                              << runner.ThreadCount() << " threads";
    ASSERT_EQ(list.items().size(), 1u);
    EXPECT_EQ(list.items()[0].display, Text::FromBytes(keywords.back()));
  }
}

// A search handed to the waiting worker just as the runner goes: whether
// the worker has taken it yet or not, it runs exactly once (its run is how
// it ends), and the runner's end waits for it. Many rounds, so that both
// orders come up.
TEST(SearchRunnerTest, ASearchHandedOverAsTheRunnerGoesRunsOnceBeforeItsEnd) {
  constexpr int kRounds = 200;
  std::atomic<int> runs{0};
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    runs = 0;
    auto runner =
        std::make_unique<SearchRunner>([&runs](const Text&, ResultList&, FetchCancel&) { ++runs; });
    VectorResultList list;
    runner->Start(Text("first"), list);
    ASSERT_TRUE(
        WaitUntil([&] { return !runner->Busy() && runner->ThreadCount() == 1; }, kSearchLimitMs));
    runner->Start(Text("handed over"), list);
    runner.reset();
    EXPECT_EQ(runs, 2);
  }
}

// Without a descriptor left for the eventfd that wakes the GUI thread, no
// search could ever report back: the runner refuses to exist, as when memory
// is exhausted.
TEST(SearchRunnerDeathTest, WithoutAFileDescriptorToWakeByTheRunnerIsTheOutOfMemoryError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The message's conversion for stderr opens the code-page module
        // once; it must not need a descriptor either.
        (void)GbkToUtf8(RuntimeErrorText(kErrorOutOfMemory, Text()));
        rlimit none{};
        ::getrlimit(RLIMIT_NOFILE, &none);
        // Every number up to the limit is taken or above it: nothing free.
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_NOFILE, &none);
        const SearchRunner runner([](const Text&, ResultList&, FetchCancel&) {});
      },
      ::testing::ExitedWithCode(255), "运行时出错!");
}

// Memory exhausted in the middle of a search: the box is the GUI thread's,
// whether it is in the event loop or waiting for the search thread to end.
TEST(SearchRunnerDeathTest, AFatalErrorOnTheSearchThreadShowsTheBoxThenEndsWithMinusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    bool waitInDestructor;
  };
  for (const Case c : {Case{"event loop", false}, Case{"runner going away", true}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          InstallRuntimeErrorBox();
          const testing::ModalBoxDismisser dismisser([](const testing::SeenBox& seen) {
            std::fprintf(stderr, "box up: caption %d gui thread %d text %s\n",
                         seen.caption == QStringLiteral("错误"),
                         QThread::currentThread() == qApp->thread(), qUtf8Printable(seen.text));
          });
          auto runner = std::make_unique<SearchRunner>(
              [](const Text&, ResultList&, FetchCancel&) { RaiseOutOfMemory(4096); });
          VectorResultList list;
          runner->Start(Text("x"), list);
          if (c.waitInDestructor) runner.reset();
          (void)WaitUntil([] { return false; }, kSearchLimitMs);
        },
        ::testing::ExitedWithCode(255),
        "box up: caption 1 gui thread 1 text 运行时出错!\n\n错误信息：分配 4096 字节内存失败!");
  }
}

}  // namespace
}  // namespace qingyou
