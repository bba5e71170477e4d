// Measures how long a double-clicked song takes to be heard: from the
// double-click to the player window made with its navigation started, to the
// player page loaded, to the page reporting sound, and to the first sound on
// the sink. With --cold the engine is never warmed up, and the first player
// window of the process starts it ("cold"); without, the first double-click
// comes a few seconds after the search, as a reader's would, and finds the
// engine warmed up ("after_search"). The second player window, made after the
// first was closed, is "warm" with the warm-up (the next window was made
// while the first played) and "unwarmed" without it (the engine runs, nothing
// was made ahead). Prints one line per measurement;
// tests/e2e/playback_timing.sh runs it several times.
//
// Run inside scripts/headless.sh: it needs the display and the null sink.

#include <httplib.h>

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/program.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "player/playerwindow.h"
#include "player/strip/browserstrip.h"
#include "tests/e2e/e2esupport.h"
#include "tests/e2e/siteprocess.h"
#include "tests/e2e/soundmonitor.h"
#include "tests/e2e/toolsession.h"
#include "tests/support/waituntil.h"

namespace qingyou {
namespace {

using testing::Clock;

constexpr int kTimeoutMs = 60000;
constexpr double kLoudSample = 0.02;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// How far into the clip its first sample at kLoudSample comes: the part of
// the delay that is the song's own attack, not the program's.
std::optional<double> ClipLeadInMs(const testing::SiteProcess& site, int songId) {
  const QUrl origin(site.Origin());
  httplib::Client client(origin.host().toStdString(), origin.port());
  const auto result = client.Get("/audio/" + std::to_string(songId) + ".wav");
  if (!result || result->status != 200 || result->body.size() < 44) return std::nullopt;
  const std::string& wav = result->body;
  const auto u16 = [&wav](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(wav[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(wav[at + 1])) << 8;
  };
  const unsigned rate = u16(24) | u16(26) << 16;
  const auto limit = static_cast<long>(std::lround(kLoudSample * 32768));
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    const auto sample = static_cast<std::int16_t>(u16(at));
    if (std::labs(sample) >= limit) return 1000.0 * static_cast<double>((at - 44) / 2) / rate;
  }
  return std::nullopt;
}

// The engine's renderer processes running now: QtWebEngineProcess processes
// started with --type=renderer whose parent chain leads to this process.
std::set<int> RendererPids() {
  std::set<int> pids;
  const auto parentOf = [](int pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("PPid:")) return line.mid(5).trimmed().toInt();
    }
    return 0;
  };
  const int self = static_cast<int>(getpid());
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = name.toInt(&number);
    if (!number) continue;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    const QByteArray args = cmdline.readAll();
    if (!args.contains("QtWebEngineProcess") || !args.contains("--type=renderer")) continue;
    for (int up = parentOf(pid), hops = 0; up > 1 && hops < 8; up = parentOf(up), ++hops) {
      if (up == self) {
        pids.insert(pid);
        break;
      }
    }
  }
  return pids;
}

struct Timing {
  std::optional<double> window, loaded, audible, sound;
  // Renderer processes started between the double-click and the first sound.
  int newRenderers = 0;
};

// Double-clicks `row`, then waits for the page, its sound report and the
// first sound on the sink.
Timing Play(Program& program, testing::SoundMonitor& monitor, int row) {
  const std::set<int> renderersBefore = RendererPids();
  const std::size_t mark = monitor.Mark();
  const Clock::time_point clicked = Clock::now();
  testing::DoubleClickLine(*program.Main(), row);
  Timing timing;
  if (program.Players().Windowed() == nullptr) return timing;
  timing.window = Ms(Clock::now() - clicked);
  const BrowserStrip& strip = *program.Players().Windowed()->Strip();
  (void)testing::WaitUntil(
      [&] {
        const double now = Ms(Clock::now() - clicked);
        if (!timing.loaded && strip.LoadsFinished() > 0) timing.loaded = now;
        if (!timing.audible && strip.RecentlyAudible()) timing.audible = now;
        if (!timing.sound) {
          if (const auto first = monitor.FirstLoudSince(mark, kLoudSample)) {
            timing.sound = Ms(*first - clicked);
          }
        }
        return timing.loaded && timing.audible && timing.sound;
      },
      kTimeoutMs);
  for (const int pid : RendererPids()) timing.newRenderers += renderersBefore.count(pid) ? 0 : 1;
  return timing;
}

std::string Field(const std::optional<double>& ms) {
  return ms ? std::to_string(std::lround(*ms)) : std::string("none");
}

int Run(bool cold) {
  testing::ToolSession session;
  ProgramOptions options;
  options.warmUp = !cold;
  if (!session.Start(std::move(options))) return 1;
  testing::SiteProcess& site = session.Site();
  testing::SoundMonitor& monitor = session.Monitor();
  Program& program = session.Windows();

  MainWindow& main = *program.Main();
  if (!testing::SearchFor(main, QStringLiteral("月亮"))) return 1;
  if (main.List()->ItemCount() < 2) {
    std::fprintf(stderr, "the search found fewer than two songs\n");
    return 1;
  }

  // The reader's pause, in which the warm-up runs.
  if (!cold) testing::Pause(3000);

  int status = 0;
  // Without the warm-up the second window finds the engine running but
  // nothing made ahead; with it, what the program does between two songs.
  for (const auto& [label, row] :
       {std::pair{cold ? "cold" : "after_search", 0}, std::pair{cold ? "unwarmed" : "warm", 1}}) {
    const Timing timing = Play(program, monitor, row);
    const std::optional<double> leadIn = ClipLeadInMs(site, main.List()->GetItemValue(row));
    std::printf(
        "%s window_ms=%s loaded_ms=%s audible_ms=%s sound_ms=%s clip_lead_in_ms=%s "
        "new_renderers=%d\n",
        label, Field(timing.window).c_str(), Field(timing.loaded).c_str(),
        Field(timing.audible).c_str(), Field(timing.sound).c_str(), Field(leadIn).c_str(),
        timing.newRenderers);
    std::fflush(stdout);
    if (!timing.sound) status = 1;
    // Close the player and let the sink fall silent before the next song.
    if (program.Players().Windowed() != nullptr) program.Players().Windowed()->close();
    (void)testing::WaitUntil([&] { return program.Players().Windowed() == nullptr; }, 5000);
    testing::Pause(300);
    std::size_t quietFrom = monitor.Mark();
    const bool quiet = testing::WaitUntil(
        [&] {
          if (monitor.Mark() - quietFrom < testing::SoundMonitor::kRate / 2) return false;
          if (monitor.LevelSince(quietFrom).peak < 0.001) return true;
          quietFrom = monitor.Mark();
          return false;
        },
        10000);
    if (!quiet) {
      std::fprintf(stderr, "the sink did not fall silent after the player window closed\n");
      return 1;
    }
  }
  return status;
}

}  // namespace
}  // namespace qingyou

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool cold = argc > 1 && std::string(argv[1]) == "--cold";
  return qingyou::Run(cold);
}
