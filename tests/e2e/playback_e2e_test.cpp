#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/searching/searchrunner.h"
#include "app/widgets/linklabel.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "playback/displaymode.h"
#include "player/floatingplayerwindow.h"
#include "player/playerwindow.h"
#include "player/strip/browserstrip.h"
#include "search/cuttitle.h"
#include "tests/e2e/e2esupport.h"
#include "tests/e2e/siteprocess.h"
#include "tests/e2e/soundmonitor.h"
#include "tests/support/beatwatch.h"
#include "tests/support/busycursor.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/modalbox.h"
#include "tests/support/waituntil.h"
#include "text/codepage.h"
#include "text/textops.h"

namespace qingyou {
namespace {

using testing::Clock;

// The first page waits for the engine to start, which on a busy machine
// takes a while.
constexpr int kPlayTimeoutMs = 60000;
// Full-scale fractions: the site's clips peak near 0.5; silence is 0.
constexpr double kLoudSample = 0.02;
constexpr double kMinimumRms = 0.01;
// Below this peak the sink counts as silent.
constexpr double kSilentPeak = 0.001;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

class PlaybackEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.Start(QStringLiteral(QINGYOU_SITE_PROGRAM))) << site_.Error().toStdString();
    ASSERT_TRUE(sound_.Start()) << sound_.Error().toStdString();

    ProgramOptions options;
    options.site = SongSite{Utf8ToGbk(site_.Origin().toStdString())};
    program_ = std::make_unique<Program>(std::move(options));
    ASSERT_TRUE(program_->Windows().OpenMain());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program_->Main()));
  }

  void TearDown() override { program_.reset(); }

  [[nodiscard]] std::string PlayerUrl(int id) const {
    return site_.Origin().toStdString() + "/player.swf?songtype=fc&songid=" + std::to_string(id);
  }

  // Waits until `strip` reports sound; the time that took from `since`.
  [[nodiscard]] std::optional<double> WaitAudible(const BrowserStrip& strip,
                                                  Clock::time_point since) const {
    if (!testing::WaitUntil([&] { return strip.RecentlyAudible(); }, kPlayTimeoutMs)) return {};
    return Milliseconds(Clock::now() - since);
  }

  testing::SiteProcess site_;
  testing::SoundMonitor sound_;
  std::unique_ptr<Program> program_;
};

// The whole path: keyword to list, double-click to player page, page to sound.
TEST_F(PlaybackEndToEnd, SearchListsTheCatalogueSongsAndADoubleClickPlaysOne) {
  const std::string keyword = "月亮";
  const std::vector<testing::ExpectedLine> expected = testing::ExpectedLines(keyword);
  ASSERT_GE(expected.size(), 2U) << "the golden file should hold several lines for " << keyword;

  ASSERT_TRUE(testing::SearchFor(*program_->Main(), QString::fromStdString(keyword)));
  ResultListView& list = *program_->Main()->List();
  ASSERT_EQ(list.ItemCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < list.ItemCount(); ++i) {
    const auto& line = expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(GbkToUtf8(list.ItemText(i)), line.display) << "line " << i;
    EXPECT_EQ(list.GetItemValue(i), line.value) << "line " << i;
  }
  EXPECT_EQ(list.CurrentIndex(), -1);

  const int row = 1;
  const std::size_t mark = sound_.Mark();
  const Clock::time_point clicked = Clock::now();
  testing::DoubleClickLine(*program_->Main(), row);
  ASSERT_NE(program_->Players().Windowed(), nullptr) << "no player window opened";
  EXPECT_EQ(program_->Players().Floating(), nullptr);
  BrowserStrip& strip = *program_->Players().Windowed()->Strip();
  EXPECT_EQ(strip.Address().toString().toStdString(),
            PlayerUrl(expected[static_cast<std::size_t>(row)].value));

  const std::optional<double> audibleMs = WaitAudible(strip, clicked);
  ASSERT_TRUE(audibleMs.has_value()) << "the page never reported sound";
  ASSERT_TRUE(testing::WaitUntil(
      [&] { return sound_.FirstLoudSince(mark, kLoudSample).has_value(); }, kPlayTimeoutMs))
      << "nothing was heard on the sink";
  const double onsetMs = Milliseconds(*sound_.FirstLoudSince(mark, kLoudSample) - clicked);

  // Two seconds of the song, measured from the first sound on.
  const std::size_t from = sound_.Mark();
  testing::Pause(2000);
  const testing::SoundLevel level = sound_.LevelSince(from);
  std::printf(
      "played: page audible after %.0f ms, first sound after %.0f ms (cold); "
      "%.1f s recorded, rms %.3f, peak %.3f of full scale\n",
      *audibleMs, onsetMs, level.seconds, level.rms, level.peak);
  EXPECT_GE(level.seconds, 1.5);
  EXPECT_GE(level.rms, kMinimumRms);
  EXPECT_GE(level.peak, kLoudSample);

  // sox, measuring the same recording on its own, must agree.
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString wav = dir.filePath(QStringLiteral("played.wav"));
  ASSERT_TRUE(sound_.SaveWav(wav, from));
  const std::optional<testing::SoundLevel> sox = testing::SoxStat(wav);
  ASSERT_TRUE(sox.has_value()) << "sox could not measure " << wav.toStdString();
  std::printf("sox stat of the recording: %.2f s, RMS amplitude %.3f, maximum amplitude %.3f\n",
              sox->seconds, sox->rms, sox->peak);
  EXPECT_NEAR(sox->rms, level.rms, 0.01);
  EXPECT_NEAR(sox->peak, level.peak, 0.01);
  EXPECT_NEAR(sox->seconds, level.seconds, 0.05);
}

// A song started in windowed mode keeps playing after the switch to floating
// mode; the next double-click plays in the floating window beside it.
TEST_F(PlaybackEndToEnd, FloatingModePlaysTheNextSongBesideTheWindowedOne) {
  const std::vector<testing::ExpectedLine> expected = testing::ExpectedLines("月亮");
  ASSERT_GE(expected.size(), 3U);
  ASSERT_TRUE(testing::SearchFor(*program_->Main(), QStringLiteral("月亮")));
  ASSERT_EQ(program_->Main()->List()->ItemCount(), static_cast<int>(expected.size()));

  testing::DoubleClickLine(*program_->Main(), 0);
  ASSERT_NE(program_->Players().Windowed(), nullptr);
  BrowserStrip& windowed = *program_->Players().Windowed()->Strip();
  ASSERT_TRUE(WaitAudible(windowed, Clock::now()).has_value());

  const QString message =
      testing::DismissNextModalBox([&] { testing::ClickThroughWindow(*program_->Main()->Link()); });
  EXPECT_EQ(message, QStringLiteral("悬浮模式设置成功"));
  EXPECT_EQ(program_->Players().Floating(), nullptr) << "switching modes opened a window";

  const Clock::time_point clicked = Clock::now();
  testing::DoubleClickLine(*program_->Main(), 2);
  ASSERT_NE(program_->Players().Floating(), nullptr) << "no floating player opened";
  ASSERT_NE(program_->Players().Windowed(), nullptr) << "the windowed player closed";
  BrowserStrip& floating = *program_->Players().Floating()->Strip();
  EXPECT_EQ(floating.Address().toString().toStdString(), PlayerUrl(expected[2].value));
  EXPECT_EQ(windowed.Address().toString().toStdString(), PlayerUrl(expected[0].value));

  const std::optional<double> audibleMs = WaitAudible(floating, clicked);
  ASSERT_TRUE(audibleMs.has_value()) << "the floating player never reported sound";
  std::printf("floating player audible after %.0f ms (warm: engine already running)\n", *audibleMs);
  // Both pages play at once, each its own song.
  EXPECT_TRUE(windowed.RecentlyAudible());
  EXPECT_TRUE(floating.RecentlyAudible());
  EXPECT_EQ(windowed.LoadsStarted(), 1);
  EXPECT_EQ(floating.LoadsStarted(), 1);
}

// Closing the player window ends its song; the next double-click makes a new
// window, with a fresh strip, for the next song.
TEST_F(PlaybackEndToEnd, ClosingThePlayerStopsItsSongAndTheNextDoubleClickOpensANewOne) {
  const std::vector<testing::ExpectedLine> expected = testing::ExpectedLines("月亮");
  ASSERT_GE(expected.size(), 2U);
  ASSERT_TRUE(testing::SearchFor(*program_->Main(), QStringLiteral("月亮")));
  ASSERT_EQ(program_->Main()->List()->ItemCount(), static_cast<int>(expected.size()));

  testing::DoubleClickLine(*program_->Main(), 0);
  ASSERT_NE(program_->Players().Windowed(), nullptr);
  ASSERT_TRUE(WaitAudible(*program_->Players().Windowed()->Strip(), Clock::now()).has_value());

  const QPointer<PlayerWindow> first = program_->Players().Windowed();
  first->close();
  ASSERT_TRUE(testing::WaitUntil([&] { return first.isNull(); }, 5000))
      << "the closed player window was not destroyed";
  // What was already on its way to the sink may still sound for a moment:
  // wait (at most five seconds) for a quarter of a second of silence, then
  // listen on.
  std::size_t quietFrom = sound_.Mark();
  ASSERT_TRUE(testing::WaitUntil(
      [&] {
        if (sound_.FirstLoudSince(quietFrom, kSilentPeak).has_value()) {
          quietFrom = sound_.Mark();
          return false;
        }
        return sound_.Mark() - quietFrom >= testing::SoundMonitor::kRate / 4;
      },
      5000))
      << "the song went on after its window closed";
  const std::size_t from = sound_.Mark();
  testing::Pause(1500);
  const testing::SoundLevel after = sound_.LevelSince(from);
  EXPECT_GE(after.seconds, 1.0);
  EXPECT_LT(after.peak, kSilentPeak) << "the song went on after its window closed";

  testing::DoubleClickLine(*program_->Main(), 1);
  ASSERT_NE(program_->Players().Windowed(), nullptr);
  BrowserStrip& strip = *program_->Players().Windowed()->Strip();
  EXPECT_EQ(strip.Address().toString().toStdString(), PlayerUrl(expected[1].value));
  EXPECT_TRUE(WaitAudible(strip, Clock::now()).has_value());
  EXPECT_EQ(strip.LoadsStarted(), 1) << "a new window's strip starts blank and loads once";
}

// Passes the site's search page on slowly: the whole page, its links made to
// point here, dripped over `span`.
class SlowRelay {
 public:
  SlowRelay(const QString& siteOrigin, std::chrono::milliseconds span) {
    server_.Handle("/sfc.aspx", [this, siteOrigin, span](const httplib::Request& request,
                                                         httplib::Response& response) {
      const QUrl site(siteOrigin);
      httplib::Client client(site.host().toStdString(), site.port());
      const auto answer = client.Get(request.target);
      std::string page = answer ? answer->body : std::string();
      const std::string from = siteOrigin.toStdString();
      const std::string to = server_.Origin();
      for (std::size_t at = page.find(from); at != std::string::npos;
           at = page.find(from, at + to.size())) {
        page.replace(at, from.size(), to);
      }
      const std::size_t size = page.size();
      response.set_content_provider(
          size, "text/html; charset=utf-8",
          [page = std::move(page), span](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            constexpr int kPieces = 40;
            const std::size_t step = page.size() / kPieces + 1;
            std::this_thread::sleep_for(span / kPieces);
            sink.write(page.data() + offset, std::min(step, page.size() - offset));
            return true;
          });
    });
    started_ = server_.Start();
  }
  [[nodiscard]] bool Started() const { return started_; }
  [[nodiscard]] std::string Origin() const { return server_.Origin(); }

 private:
  testing::LoopbackServer server_;
  bool started_ = false;
};

// The search off the window's thread, on a real display: while a page takes
// seconds to come, the window's timer keeps its beat and typed keys show on
// screen; then the list holds the page's songs.
TEST_F(PlaybackEndToEnd, WhileASlowSearchPageComesTheWindowAnswersOnScreen) {
  const std::vector<testing::ExpectedLine> expected = testing::ExpectedLines("月亮");
  ASSERT_GE(expected.size(), 2U);
  const SlowRelay relay(site_.Origin(), std::chrono::seconds(4));
  ASSERT_TRUE(relay.Started());
  ProgramOptions options;
  options.site = SongSite{Utf8ToGbk(relay.Origin())};
  program_ = std::make_unique<Program>(std::move(options));
  ASSERT_TRUE(program_->Windows().OpenMain());
  MainWindow& main = *program_->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  testing::StartSearchFor(main, QStringLiteral("月亮"));
  ASSERT_TRUE(testing::ShowsBusyCursor(main));
  // What the X server shows of the keyword box, before and after keys typed
  // into the window.
  QLineEdit& box = *main.KeywordBox();
  const auto onScreen = [&box] {
    const QPoint at = box.mapToGlobal(QPoint(0, 0));
    return box.screen()->grabWindow(0, at.x(), at.y(), box.width(), box.height()).toImage();
  };
  const QImage before = onScreen();
  box.setFocus();
  for (const char key : {'a', 'b', 'c'}) QTest::keyClick(main.windowHandle(), key);
  EXPECT_EQ(box.text(), QStringLiteral("月亮abc"));
  EXPECT_TRUE(testing::WaitUntil([&] { return onScreen() != before; }, 2000))
      << "the typed keys never showed on screen";
  EXPECT_TRUE(testing::ShowsBusyCursor(main)) << "the page came too soon to show anything";

  // The beat of a timer while the test only waits: what the program's own
  // loop does, without the test's clicks and screen grabs.
  testing::BeatWatch beat;
  ASSERT_TRUE(testing::WaitUntil([&] { return !testing::ShowsBusyCursor(main); }, 30000));
  beat.Stop();
  const Clock::duration largestGap = beat.LargestGap();
  std::printf("slow search: largest gap between 10 ms ticks %.0f ms\n", Milliseconds(largestGap));
  // Waiting for the page would stop the beat for seconds; the bound leaves
  // room for a loaded machine (bench/app/search_responsiveness measures it).
  EXPECT_LT(largestGap, std::chrono::milliseconds(500));
  ResultListView& list = *main.List();
  ASSERT_EQ(list.ItemCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < list.ItemCount(); ++i) {
    EXPECT_EQ(GbkToUtf8(list.ItemText(i)), expected[static_cast<std::size_t>(i)].display);
  }
}

// Answers every search with two lines: first a song whose title is
// `titleBytes` of UTF-8, then catalogue song `song` with an ordinary title;
// every other request (the player page, its sound) is passed to the site.
class LongTitleRelay {
 public:
  LongTitleRelay(const QString& siteOrigin, std::size_t titleBytes, int song) {
    const QUrl site(siteOrigin);
    server_.Handle("/sfc.aspx", [this, titleBytes, song](const httplib::Request&,
                                                         httplib::Response& response) {
      const std::string piece = "月亮 Moon ";
      std::string title;
      while (title.size() + piece.size() <= titleBytes) title += piece;
      title.append(titleBytes - title.size(), 'm');
      const auto row = [this](int id, const std::string& text) {
        return "<tr><td class=\"ser_list_name\"><a href=\"" + server_.Origin() + "/" +
               std::to_string(id) + ".html\" title=\"" + text + "\" target=\"_blank\">" +
               "x</a></td></tr>\n";
      };
      response.set_content("<html><body><table>\n" + row(song + 1000, title) +
                               row(song, "月亮代表我的心") + "</table></body></html>\n",
                           "text/html; charset=utf-8");
    });
    server_.Handle(".*", [site](const httplib::Request& request, httplib::Response& response) {
      httplib::Client client(site.host().toStdString(), site.port());
      const auto answer = client.Get(request.target);
      if (!answer) {
        response.status = 502;
        return;
      }
      response.status = answer->status;
      response.set_content(answer->body, answer->get_header_value("Content-Type"));
    });
    started_ = server_.Start();
  }
  [[nodiscard]] bool Started() const { return started_; }
  [[nodiscard]] std::string Origin() const { return server_.Origin(); }

 private:
  testing::LoopbackServer server_;
  bool started_ = false;
};

// A title far longer than any real one is cut where its line is made: the
// list shows it and keeps answering, and the next line plays.
TEST_F(PlaybackEndToEnd, ASearchAnswerWithA20MiBTitleListsAndTheNextLinePlays) {
  const std::vector<testing::ExpectedLine> expected = testing::ExpectedLines("月亮");
  ASSERT_GE(expected.size(), 1U);
  const LongTitleRelay relay(site_.Origin(), 20u * 1024 * 1024, expected[0].value);
  ASSERT_TRUE(relay.Started());
  ProgramOptions options;
  options.site = SongSite{Utf8ToGbk(relay.Origin())};
  program_ = std::make_unique<Program>(std::move(options));
  ASSERT_TRUE(program_->Windows().OpenMain());
  MainWindow& main = *program_->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  testing::BeatWatch beat;
  ASSERT_TRUE(testing::SearchFor(main, QStringLiteral("月亮")));
  ResultListView& list = *main.List();
  ASSERT_EQ(list.ItemCount(), 2);
  list.viewport()->repaint();
  beat.Stop();
  std::printf("20 MiB title: largest gap between 10 ms ticks %.0f ms\n",
              Milliseconds(beat.LargestGap()));
  const Text title = list.ItemTitle(0);
  EXPECT_EQ(title, CutTitle(title)) << "the title was not cut where its line was made";
  EXPECT_LT(title.size(), 2u * kLongestTitle + 1);
  EXPECT_TRUE(GbkToUtf8(title).ends_with("…"));
  EXPECT_TRUE(GbkToUtf8(title).starts_with("月亮 Moon 月亮 Moon "));
  EXPECT_EQ(list.ItemText(0), TextConcat(Text("1     "), title));
  EXPECT_EQ(GbkToUtf8(list.ItemText(1)), "2     月亮代表我的心");

  const std::size_t mark = sound_.Mark();
  testing::DoubleClickLine(main, 1);
  ASSERT_NE(program_->Players().Windowed(), nullptr) << "no player window opened";
  BrowserStrip& strip = *program_->Players().Windowed()->Strip();
  EXPECT_EQ(strip.Address().toString().toStdString(),
            relay.Origin() + "/player.swf?songtype=fc&songid=" + std::to_string(expected[0].value));
  ASSERT_TRUE(WaitAudible(strip, Clock::now()).has_value()) << "the page never reported sound";
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return sound_.FirstLoudSince(mark, kLoudSample).has_value(); }, kPlayTimeoutMs))
      << "nothing was heard on the sink";
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
