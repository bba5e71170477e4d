/*
 * Records a PulseAudio source through a parec child as mono 16-bit samples, then answers questions
 * about them: the level since a mark, when a loud sample first sounded, a WAV copy, and a sox
 * cross-check. Start launches parec and waits for its first samples. Read, driven by the process's
 * output signal, appends samples and an arrival record for each chunk; FirstLoudSince uses those
 * records to date samples. Positions are indices into samples_, so a caller takes a mark before
 * acting and passes it back.
 */
#include "tests/e2e/soundmonitor.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/e2e/e2esupport.h"
#include "tests/support/stopprocess.h"
#include "tests/support/waituntil.h"

namespace qingyou::testing {

namespace {

// Returns trimmed standard output, or empty when pactl does not finish within 5 s; a command that
// prints nothing looks the same.
QByteArray Pactl(const QStringList& arguments) {
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"), arguments);
  if (!pactl.waitForFinished(5000)) {
    pactl.kill();
    pactl.waitForFinished(1000);
    return {};
  }
  return pactl.readAllStandardOutput().trimmed();
}

// While nothing asks it for less, a null sink renders two seconds at a time,
// so a new recorder's first samples came up to 2 s late. Once the recorder,
// asking for 10 ms, is connected, suspending and resuming the sink starts it
// again in short blocks at once. A sink that is playing is left alone.
void WakeIdleSink(const QString& source) {
  const QString monitor = QStringLiteral(".monitor");
  // Only a monitor source names a sink to wake, found by dropping the suffix.
  if (!source.endsWith(monitor)) return;
  const QString sink = source.chopped(monitor.size());
  const QStringList outputs = {QStringLiteral("list"), QStringLiteral("short"),
                               QStringLiteral("source-outputs")};
  // Any listed source output counts as the connected recorder; after 5 s without one the sink is
  // left alone.
  if (!WaitUntil([&] { return !Pactl(outputs).isEmpty(); }, 5000)) return;
  // Sink inputs are listed for all sinks, so a stream on any sink skips the wake.
  if (!Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
           .isEmpty()) {
    return;
  }
  Pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("1")});
  Pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("0")});
}

}  // namespace

SoundMonitor::~SoundMonitor() {
  Stop();
}

bool SoundMonitor::Start(const QString& source, int timeoutMs) {
  // Read runs when the event loop delivers output, so samples_ grows only while the caller
  // processes events.
  QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { Read(); });
  EndWithParent(process_);
  // A short latency makes arrival times close to the moment of playing.
  process_.start(QStringLiteral("parec"),
                 {QStringLiteral("--device=") + source, QStringLiteral("--format=s16le"),
                  QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                  QStringLiteral("--latency-msec=10"), QStringLiteral("--raw")});
  if (!process_.waitForStarted(timeoutMs)) {
    error_ = QStringLiteral("parec did not start: ") + process_.errorString();
    return false;
  }
  WakeIdleSink(source);
  // A started parec is not yet proof of recording: only a first sample shows it reads the source,
  // and its standard error explains a failure.
  if (!WaitUntil([this] { return !samples_.empty(); }, timeoutMs)) {
    error_ = QStringLiteral("parec gave no samples: ") +
             QString::fromLocal8Bit(process_.readAllStandardError());
    return false;
  }
  return true;
}

void SoundMonitor::Stop() {
  StopProcess(process_, 3000);
}

void SoundMonitor::Read() {
  const QByteArray bytes = process_.readAllStandardOutput();
  if (bytes.isEmpty()) return;
  // One timestamp for the whole chunk; FirstLoudSince later backdates the samples within it.
  const Clock::time_point now = Clock::now();
  std::size_t i = 0;
  auto sample = [](char low, char high) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<std::uint8_t>(low) | (static_cast<std::uint8_t>(high) << 8)));
  };
  // A byte left over from the previous chunk is the low half of a sample whose high half opens
  // this one, e.g. chunks of 5 and 3 bytes give 2 and 2 samples.
  if (oddByte_) {
    samples_.push_back(sample(pendingByte_, bytes[0]));
    oddByte_ = false;
    i = 1;
  }
  for (; i + 1 < static_cast<std::size_t>(bytes.size()); i += 2) {
    samples_.push_back(
        sample(bytes[static_cast<qsizetype>(i)], bytes[static_cast<qsizetype>(i + 1)]));
  }
  if (i < static_cast<std::size_t>(bytes.size())) {
    pendingByte_ = bytes[static_cast<qsizetype>(i)];
    oddByte_ = true;
  }
  // end is the running sample count after this chunk, so arrivals_ is sorted by end, as the
  // lower_bound in FirstLoudSince needs; a chunk holding only an odd byte repeats the previous
  // end.
  arrivals_.push_back({samples_.size(), now});
}

SoundLevel SoundMonitor::LevelSince(std::size_t from) const {
  SoundLevel level;
  // A mark at or past the end yields the default level instead of dividing by zero.
  if (from >= samples_.size()) return level;
  double sumOfSquares = 0;
  int peak = 0;
  for (std::size_t i = from; i < samples_.size(); ++i) {
    const int value = samples_[i];
    sumOfSquares += static_cast<double>(value) * value;
    peak = std::max(peak, std::abs(value));
  }
  const auto count = static_cast<double>(samples_.size() - from);
  level.rms = std::sqrt(sumOfSquares / count) / 32768.0;
  level.peak = peak / 32768.0;
  level.seconds = count / kRate;
  return level;
}

std::optional<Clock::time_point> SoundMonitor::FirstLoudSince(std::size_t from,
                                                              double threshold) const {
  const int limit = static_cast<int>(std::lround(threshold * 32768.0));
  for (std::size_t i = from; i < samples_.size(); ++i) {
    if (std::abs(static_cast<int>(samples_[i])) < limit) continue;
    // The sample played when its chunk arrived, less the samples after it in
    // that chunk.
    const auto chunk =
        std::lower_bound(arrivals_.begin(), arrivals_.end(), i + 1,
                         [](const Arrival& arrival, std::size_t end) { return arrival.end < end; });
    if (chunk == arrivals_.end()) return std::nullopt;
    const auto later = std::chrono::duration<double>(static_cast<double>(chunk->end - i) / kRate);
    return chunk->at - std::chrono::duration_cast<Clock::duration>(later);
  }
  return std::nullopt;
}

bool SoundMonitor::SaveWav(const QString& path, std::size_t from) const {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const std::size_t count = from < samples_.size() ? samples_.size() - from : 0;
  const auto dataBytes = static_cast<std::uint32_t>(count * 2);
  QByteArray header;
  auto put32 = [&header](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [&header](std::uint16_t v) {
    header.append(static_cast<char>(v & 0xFF));
    header.append(static_cast<char>(v >> 8));
  };
  // The 44-byte PCM header: format 1, one channel, kRate samples a second, kRate*2 bytes a second,
  // 2-byte frames of 16 bits, as parec was asked for.
  header.append("RIFF");
  put32(36 + dataBytes);
  header.append("WAVEfmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  header.append("data");
  put32(dataBytes);
  if (file.write(header) != header.size()) return false;
  const auto* data = reinterpret_cast<const char*>(samples_.data() + from);
  // With nothing to write, only the header is saved.
  return count == 0 || file.write(data, static_cast<qint64>(dataBytes)) == dataBytes;
}

std::optional<SoundLevel> SoxStat(const QString& path) {
  QProcess sox;
  sox.start(QStringLiteral("sox"), {path, QStringLiteral("-n"), QStringLiteral("stat")});
  // A sox that fails or times out yields nullopt, as does any statistic missing below.
  if (!sox.waitForFinished(30000) || sox.exitCode() != 0) return std::nullopt;
  // sox writes its statistics to standard error, one "Name:   value" a line.
  const QString report = QString::fromLocal8Bit(sox.readAllStandardError());
  auto value = [&report](const QString& name) -> std::optional<double> {
    const QRegularExpression line(QRegularExpression::escape(name) +
                                  QStringLiteral(":\\s*([-0-9.eE+]+)"));
    const QRegularExpressionMatch match = line.match(report);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toDouble();
  };
  const auto rms = value(QStringLiteral("RMS     amplitude"));
  // sox gives the largest and the smallest sample; the monitor's peak is the
  // largest magnitude, which may be on either side.
  const auto maximum = value(QStringLiteral("Maximum amplitude"));
  const auto minimum = value(QStringLiteral("Minimum amplitude"));
  const auto seconds = value(QStringLiteral("Length (seconds)"));
  if (!rms || !maximum || !minimum || !seconds) return std::nullopt;
  // Example: a maximum of 0.4 and a minimum of -0.7 give a peak of 0.7, the same measure as
  // LevelSince.
  return SoundLevel{*rms, std::max(*maximum, -*minimum), *seconds};
}

}  // namespace qingyou::testing
