// The frames between the program and its player process. A choice taken from
// the input (FuzzedDataProvider takes it from the input's last byte) says what
// is checked:
// - the rest as a stream read by each end: fed whole, a byte at a time and in
//   chunks of sizes drawn from the input, the decoder gives the same frames
//   and the same refusal; no frame it gives has a field outside its rule; the
//   frames encode back to exactly the bytes they were read from, and those
//   decode to the same frames;
// - a frame built from the input's bytes: the encoder refuses it exactly when
//   a field is outside its rule, and a frame it encodes decodes, in any
//   chunking, to the same frame (its duration to the millisecond).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "playback/playerprotocol.h"

namespace {

using namespace qingyou;

struct Decoded {
  std::vector<PlayerFrame> frames;
  std::optional<FrameFault> fault;
  bool midFrame = false;
};

// `bytes` fed in chunks of the sizes `sizes` gives in turn (0 counts as 1).
template <class Sizes>
Decoded Decode(FrameSender from, std::string_view bytes, Sizes sizes) {
  FrameDecoder decoder(from);
  Decoded out;
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), std::max<std::size_t>(1, sizes()));
    for (PlayerFrame& frame : decoder.Feed(bytes.substr(0, size))) {
      out.frames.push_back(std::move(frame));
    }
    bytes.remove_prefix(size);
  }
  out.fault = decoder.fault();
  out.midFrame = decoder.midFrame();
  return out;
}

bool operator==(const Decoded& a, const Decoded& b) {
  return a.frames == b.frames && a.fault == b.fault && a.midFrame == b.midFrame;
}

bool ModeInRange(DisplayMode mode) {
  return mode == DisplayMode::Windowed || mode == DisplayMode::Floating;
}

bool TextWithin(const Text& text, std::size_t bound) {
  return text.size() <= bound && text.view().find('\0') == std::string_view::npos;
}

bool CodeWithin(const Text& code) {
  if (code.empty() || code.size() > kMaxErrorCodeBytes) return false;
  for (const char c : code.view()) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  }
  return true;
}

// Every field of `frame` within the rules the header states, worked out here
// from those rules rather than asked of the codec.
bool WithinRules(const PlayerFrame& frame) {
  if (const auto* play = std::get_if<PlayFrame>(&frame)) {
    return ModeInRange(play->request.mode) && play->request.line >= 0 &&
           TextWithin(play->request.address, kMaxAddressBytes) &&
           TextWithin(play->request.title, kMaxTitleBytes);
  }
  if (const auto* shown = std::get_if<WindowShownFrame>(&frame)) return ModeInRange(shown->mode);
  if (const auto* closed = std::get_if<WindowClosedFrame>(&frame)) return ModeInRange(closed->mode);
  if (const auto* state = std::get_if<MediaStateFrame>(&frame)) {
    return ModeInRange(state->mode) && state->media.count >= 0 &&
           TextWithin(state->title, kMaxTitleBytes);
  }
  if (const auto* error = std::get_if<ErrorFrame>(&frame)) {
    return CodeWithin(error->code) && TextWithin(error->text, kMaxErrorTextBytes);
  }
  return true;
}

// Duration as it should arrive: unknown and endless as 0, else to the
// millisecond, held to what 32 bits of milliseconds can say.
bool DurationArrived(double sent, double got) {
  constexpr double kLongest = 4294967.295;
  if (!(sent > 0) || !std::isfinite(sent)) return got == 0;
  if (sent >= kLongest) return got == kLongest;
  return std::fabs(got - sent) <= 0.0005 + 1e-9 * sent;
}

std::string ShowFault(const Decoded& d) {
  return d.fault ? std::string(Describe(*d.fault)) : std::string("none");
}

void CheckStream(std::string_view stream, FrameSender from) {
  const Decoded whole = Decode(from, stream, [&] { return stream.size(); });
  const Decoded bytewise = Decode(from, stream, [] { return std::size_t{1}; });
  // Chunk sizes drawn from the stream itself, so each input chunks its own way.
  std::uint32_t state = 2166136261u;
  for (const char c : stream.substr(0, 16))
    state = (state ^ static_cast<std::uint8_t>(c)) * 16777619u;
  const Decoded drawn = Decode(from, stream, [&] {
    state = state * 1103515245u + 12345u;
    return std::size_t{(state >> 16) % 23};
  });
  if (!(bytewise == whole))
    fuzz::Fail("a byte at a time decodes as whole", ShowFault(bytewise), ShowFault(whole));
  if (!(drawn == whole))
    fuzz::Fail("drawn chunks decode as whole", ShowFault(drawn), ShowFault(whole));

  std::string again;
  for (const PlayerFrame& frame : whole.frames) {
    fuzz::Check(SenderOf(frame) == from, "a decoder gives only its sender's frames");
    fuzz::Check(WithinRules(frame), "a decoded frame keeps every field within its rule");
    const std::optional<std::string> bytes = EncodeFrame(frame);
    fuzz::Check(bytes.has_value(), "a decoded frame encodes");
    fuzz::Check(bytes->size() <= kMaxFrameBytes, "a frame is within the whole-frame bound");
    again += *bytes;
  }
  fuzz::CheckEqual(again, stream.substr(0, std::min(again.size(), stream.size())),
                   "decoded frames encode back to the bytes they came from");
  if (!whole.fault && !whole.midFrame) {
    fuzz::Check(again.size() == stream.size(), "a stream followed to its end is all frames");
  }
  if (whole.fault) fuzz::Check(!whole.midFrame, "a refused stream holds nothing");

  const Decoded redecoded = Decode(from, again, [&] { return again.size(); });
  fuzz::Check(redecoded.frames == whole.frames && !redecoded.fault && !redecoded.midFrame,
              "re-encoded frames decode to the same frames");
}

Text SomeText(FuzzedDataProvider& input, std::size_t bound) {
  return Text::FromBytes(input.ConsumeRandomLengthString(bound + 4));
}

DisplayMode SomeMode(FuzzedDataProvider& input) {
  return static_cast<DisplayMode>(input.ConsumeIntegralInRange<int>(0, 2));
}

PlayerFrame SomeFrame(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 10)) {
    case 0: {
      PlayFrame frame;
      frame.request.mode = SomeMode(input);
      frame.request.line = input.ConsumeIntegral<int>();
      frame.request.songId = input.ConsumeIntegral<int>();
      frame.request.address = SomeText(input, kMaxAddressBytes);
      frame.request.title = SomeText(input, kMaxTitleBytes);
      return frame;
    }
    case 1:
      return CloseFrame{};
    case 2:
      return PauseFrame{};
    case 3:
      return ResumeFrame{};
    case 4:
      return StopFrame{};
    case 5:
      return PingFrame{input.ConsumeIntegral<std::uint32_t>()};
    case 6:
      return WindowShownFrame{SomeMode(input)};
    case 7:
      return WindowClosedFrame{SomeMode(input)};
    case 8: {
      MediaStateFrame frame;
      frame.mode = SomeMode(input);
      frame.media.playing = input.ConsumeBool();
      frame.media.audible = input.ConsumeBool();
      frame.media.count = input.ConsumeIntegral<int>();
      frame.media.durationS = input.ConsumeFloatingPoint<double>();
      frame.title = SomeText(input, kMaxTitleBytes);
      return frame;
    }
    case 9:
      return PongFrame{input.ConsumeIntegral<std::uint32_t>()};
    default:
      return ErrorFrame{SomeText(input, kMaxErrorCodeBytes), SomeText(input, kMaxErrorTextBytes)};
  }
}

void CheckBuilt(FuzzedDataProvider& input) {
  const PlayerFrame frame = SomeFrame(input);
  const std::size_t chunk = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::optional<std::string> bytes = EncodeFrame(frame);
  fuzz::Check(bytes.has_value() == WithinRules(frame),
              "the encoder refuses a frame exactly when a field is outside its rule");
  if (!bytes) return;
  const Decoded got = Decode(SenderOf(frame), *bytes, [&] { return chunk; });
  fuzz::Check(!got.fault && !got.midFrame && got.frames.size() == 1,
              "an encoded frame decodes to one frame");
  const PlayerFrame& back = got.frames.front();
  if (const auto* sent = std::get_if<MediaStateFrame>(&frame)) {
    const auto* state = std::get_if<MediaStateFrame>(&back);
    fuzz::Check(state != nullptr, "a media state comes back as one");
    fuzz::Check(DurationArrived(sent->media.durationS, state->media.durationS),
                "a duration arrives to the millisecond");
    MediaStateFrame same = *sent;
    same.media.durationS = state->media.durationS;
    fuzz::Check(PlayerFrame{same} == back, "a media state's other fields arrive as sent");
  } else {
    fuzz::Check(back == frame, "an encoded frame decodes to itself");
  }
  fuzz::Check(EncodeFrame(back) == bytes, "a decoded frame encodes to the same bytes again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    const std::string stream = input.ConsumeRemainingBytesAsString();
    CheckStream(stream, FrameSender::Program);
    CheckStream(stream, FrameSender::Player);
  } else {
    CheckBuilt(input);
  }
  return 0;
}
