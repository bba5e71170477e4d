/*
 * Turns player frames into bytes and back for the link between the program and a player window. A
 * frame is an 8-byte header followed by a payload. The header holds the magic byte, the version,
 * the type, a reserved zero byte and the payload length as four little-endian bytes. Writer lays
 * the payload fields down and Reader takes them up in the same order: integers little-endian,
 * texts as a two-byte length and then their bytes. EncodeFrame refuses any frame whose fields
 * break the bounds that Reader enforces, so every frame it encodes decodes. FrameDecoder::Feed
 * takes a stream in any chunking and holds one frame in pending_ until it is whole; after its
 * first fault it yields no more frames.
 */
#include "playback/playerprotocol.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace qingyou {

namespace {

// A type value with this bit set is one the player sends; SenderOf and CheckHeader both decide the
// sender from it alone.
constexpr std::uint8_t kPlayerBit = 0x80;
// The MediaState flags byte uses only these two bits; a read with any other bit set is BadValue.
constexpr std::uint8_t kPlayingFlag = 0x01;
constexpr std::uint8_t kAudibleFlag = 0x02;
constexpr std::uint32_t kMaxDurationMs = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kModeBytes = 1;
// A text's length travels in two bytes, so no text field can carry more than 65535 bytes whatever
// its own bound.
constexpr std::size_t kTextLengthBytes = 2;

// The largest payload of each type; 0 for a byte that names no type.
constexpr std::size_t MaxPayload(std::uint8_t type) noexcept {
  switch (static_cast<FrameType>(type)) {
    case FrameType::Play:
      return kMaxPayloadBytes;
    case FrameType::WindowShown:
    case FrameType::WindowClosed:
      return kModeBytes;
    case FrameType::Close:
    case FrameType::Pause:
    case FrameType::Resume:
    case FrameType::Stop:
      return 0;
    case FrameType::Ping:
    case FrameType::Pong:
      return 4;
    case FrameType::MediaState:
      // Mode byte, flags byte, count, duration in milliseconds, title length, then the title at
      // its largest.
      return kModeBytes + 1 + 4 + 4 + kTextLengthBytes + kMaxTitleBytes;
    case FrameType::Error:
      return kTextLengthBytes + kMaxErrorCodeBytes + kTextLengthBytes + kMaxErrorTextBytes;
  }
  // Reached only for a byte that is no FrameType; CheckHeader calls this only after IsType has
  // passed.
  return 0;
}

// Play's bound is kMaxPayloadBytes itself; these asserts keep the other computed bounds from
// exceeding it.
static_assert(MaxPayload(static_cast<std::uint8_t>(FrameType::MediaState)) <= kMaxPayloadBytes);
static_assert(MaxPayload(static_cast<std::uint8_t>(FrameType::Error)) <= kMaxPayloadBytes);

// Casting any byte to FrameType and switching lets every value not listed fall out to false.
constexpr bool IsType(std::uint8_t type) noexcept {
  switch (static_cast<FrameType>(type)) {
    case FrameType::Play:
    case FrameType::Close:
    case FrameType::Pause:
    case FrameType::Resume:
    case FrameType::Stop:
    case FrameType::Ping:
    case FrameType::WindowShown:
    case FrameType::WindowClosed:
    case FrameType::MediaState:
    case FrameType::Pong:
    case FrameType::Error:
      return true;
  }
  return false;
}

// Refuses a DisplayMode holding a value cast in from outside its two enumerators, which
// Writer::Mode would otherwise send as Windowed.
bool IsMode(DisplayMode mode) noexcept {
  return mode == DisplayMode::Windowed || mode == DisplayMode::Floating;
}

// A code is 1 to kMaxErrorCodeBytes bytes of lower-case letters, digits, '-' and '.';
// "net.timeout-1" passes, "Net" and "" fail.
bool IsErrorCode(std::string_view code) noexcept {
  if (code.empty() || code.size() > kMaxErrorCodeBytes) return false;
  for (const char c : code) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!allowed) return false;
  }
  return true;
}

// Rounds to the nearest millisecond: 2.5004 s gives 2500; zero, negative, NaN and infinite
// durations give 0.
std::uint32_t DurationToMs(double seconds) noexcept {
  // NaN fails the comparison and so travels as 0 too.
  if (!(seconds > 0) || !std::isfinite(seconds)) return 0;
  const double ms = std::round(seconds * 1000.0);
  // Clamps before the cast, because converting a double beyond the uint32 range is undefined
  // behaviour.
  if (ms >= static_cast<double>(kMaxDurationMs)) return kMaxDurationMs;
  return static_cast<std::uint32_t>(ms);
}

// Builds one frame; the five zero bytes after the type are the reserved byte and the length, which
// Finish fills in.
class Writer {
 public:
  explicit Writer(FrameType type) {
    bytes_.reserve(kFrameHeaderBytes + 16);
    bytes_.push_back(static_cast<char>(kFrameMagic));
    bytes_.push_back(static_cast<char>(kProtocolVersion));
    bytes_.push_back(static_cast<char>(type));
    bytes_.append(5, '\0');
  }
  void U8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
  void U32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<std::uint8_t>(value >> shift));
  }
  // Two's complement through U32, so -1 goes out as FF FF FF FF and Reader::I32 turns it back into
  // -1.
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void Mode(DisplayMode mode) { U8(mode == DisplayMode::Floating ? 1 : 0); }
  // The caller has checked the text against its bound.
  void Str(const Text& text) {
    U8(static_cast<std::uint8_t>(text.size() & 0xFF));
    U8(static_cast<std::uint8_t>(text.size() >> 8));
    bytes_.append(text.view());
  }
  // Rvalue-qualified, so it is called once, on a writer that is given up. It stores the payload
  // size in header bytes 4 to 7.
  std::string Finish() && {
    const std::size_t payload = bytes_.size() - kFrameHeaderBytes;
    for (std::size_t i = 0; i < 4; ++i) {
      bytes_[4 + i] = static_cast<char>((payload >> (8 * i)) & 0xFF);
    }
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
};

// Reads one payload; the first fault sticks and every later read gives zeros.
class Reader {
 public:
  explicit Reader(std::string_view payload) noexcept : rest_(payload) {}

  std::uint8_t U8() noexcept {
    if (!Have(1)) return 0;
    const auto value = static_cast<std::uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return value;
  }
  std::uint32_t U32() noexcept {
    if (!Have(4)) return 0;
    std::uint32_t value = 0;
    // Walks from byte 3 down to byte 0, so the first byte ends up least significant, mirroring
    // Writer::U32.
    for (int i = 3; i >= 0; --i) {
      value = (value << 8) | static_cast<std::uint8_t>(rest_[static_cast<std::size_t>(i)]);
    }
    rest_.remove_prefix(4);
    return value;
  }
  std::int32_t I32() noexcept { return static_cast<std::int32_t>(U32()); }
  DisplayMode Mode() noexcept {
    const std::uint8_t value = U8();
    // Only 0 and 1 are modes; a 2 records BadValue, and End then reports it, so the Windowed
    // returned here is never used.
    if (value > 1) Fail(FrameFault::BadValue);
    return value == 1 ? DisplayMode::Floating : DisplayMode::Windowed;
  }
  Text Str(std::size_t bound) {
    // The low byte is read in its own statement because the operands of | are evaluated in no
    // fixed order.
    const std::size_t low = U8();
    const std::size_t size = low | (static_cast<std::size_t>(U8()) << 8);
    if (fault_) return {};
    // The bound is checked before Have, so an over-long length is reported as TextTooLong even
    // when the bytes are also missing.
    if (size > bound) {
      Fail(FrameFault::TextTooLong);
      return {};
    }
    if (!Have(size)) return {};
    const std::string_view bytes = rest_.substr(0, size);
    rest_.remove_prefix(size);
    // A Text ends at a NUL: the bytes after it would be lost, not carried.
    if (bytes.find('\0') != std::string_view::npos) {
      Fail(FrameFault::NulInText);
      return {};
    }
    return Text::FromBytes(bytes);
  }
  // Keeps the first fault only, so a later check cannot hide the read that failed first.
  void Fail(FrameFault fault) noexcept {
    if (!fault_) fault_ = fault;
  }
  // The fault of the payload read: its own, or bytes left after the last field.
  std::optional<FrameFault> End() const noexcept {
    if (fault_) return fault_;
    if (!rest_.empty()) return FrameFault::TrailingBytes;
    return std::nullopt;
  }

 private:
  bool Have(std::size_t bytes) noexcept {
    if (fault_) return false;
    if (rest_.size() < bytes) {
      fault_ = FrameFault::Truncated;
      return false;
    }
    return true;
  }

  std::string_view rest_;
  std::optional<FrameFault> fault_;
};

// Reads the fields in the order EncodeFrame wrote them. A frame comes back even after a fault, and
// Feed drops it when End reports one.
PlayerFrame ReadPayload(FrameType type, Reader& in) {
  switch (type) {
    case FrameType::Play: {
      PlayFrame frame;
      frame.request.mode = in.Mode();
      frame.request.line = in.I32();
      frame.request.songId = in.I32();
      frame.request.address = in.Str(kMaxAddressBytes);
      frame.request.title = in.Str(kMaxTitleBytes);
      // Mirrors EncodeFrame, which refuses a negative line; the song id is not range-checked in
      // either direction.
      if (frame.request.line < 0) in.Fail(FrameFault::BadValue);
      return frame;
    }
    case FrameType::Close:
      return CloseFrame{};
    case FrameType::Pause:
      return PauseFrame{};
    case FrameType::Resume:
      return ResumeFrame{};
    case FrameType::Stop:
      return StopFrame{};
    case FrameType::Ping:
      return PingFrame{in.U32()};
    case FrameType::WindowShown:
      return WindowShownFrame{in.Mode()};
    case FrameType::WindowClosed:
      return WindowClosedFrame{in.Mode()};
    case FrameType::MediaState: {
      MediaStateFrame frame;
      frame.mode = in.Mode();
      const std::uint8_t flags = in.U8();
      if ((flags & ~(kPlayingFlag | kAudibleFlag)) != 0) in.Fail(FrameFault::BadValue);
      frame.media.playing = (flags & kPlayingFlag) != 0;
      frame.media.audible = (flags & kAudibleFlag) != 0;
      const std::uint32_t count = in.U32();
      // A count above INT32_MAX is BadValue; the mask below keeps the int conversion in range even
      // then.
      if (count > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        in.Fail(FrameFault::BadValue);
      }
      frame.media.count = static_cast<int>(count & 0x7FFFFFFF);
      // Back to seconds: 2500 becomes 2.5, so a round trip keeps durations only to the
      // millisecond.
      frame.media.durationS = in.U32() / 1000.0;
      frame.title = in.Str(kMaxTitleBytes);
      return frame;
    }
    case FrameType::Pong:
      return PongFrame{in.U32()};
    case FrameType::Error: {
      ErrorFrame frame;
      frame.code = in.Str(kMaxErrorCodeBytes);
      frame.text = in.Str(kMaxErrorTextBytes);
      // Checked after both texts are read; if a read already failed, Fail keeps that earlier
      // fault.
      if (!IsErrorCode(frame.code.view())) in.Fail(FrameFault::BadValue);
      return frame;
    }
  }
  // The header check lets no other type through.
  in.Fail(FrameFault::UnknownType);
  return StopFrame{};
}

}  // namespace

// Each alternative maps to its own type. An alternative left out would make the lambda return void
// for it, which std::visit refuses at compile time.
FrameType TypeOf(const PlayerFrame& frame) noexcept {
  return std::visit(
      [](const auto& f) {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, PlayFrame>) return FrameType::Play;
        if constexpr (std::is_same_v<F, CloseFrame>) return FrameType::Close;
        if constexpr (std::is_same_v<F, PauseFrame>) return FrameType::Pause;
        if constexpr (std::is_same_v<F, ResumeFrame>) return FrameType::Resume;
        if constexpr (std::is_same_v<F, StopFrame>) return FrameType::Stop;
        if constexpr (std::is_same_v<F, PingFrame>) return FrameType::Ping;
        if constexpr (std::is_same_v<F, WindowShownFrame>) return FrameType::WindowShown;
        if constexpr (std::is_same_v<F, WindowClosedFrame>) return FrameType::WindowClosed;
        if constexpr (std::is_same_v<F, MediaStateFrame>) return FrameType::MediaState;
        if constexpr (std::is_same_v<F, PongFrame>) return FrameType::Pong;
        if constexpr (std::is_same_v<F, ErrorFrame>) return FrameType::Error;
      },
      frame);
}

FrameSender SenderOf(const PlayerFrame& frame) noexcept {
  return (static_cast<std::uint8_t>(TypeOf(frame)) & kPlayerBit) != 0 ? FrameSender::Player
                                                                      : FrameSender::Program;
}

// Returns nullopt when a field breaks the bound Reader would enforce. Close, Pause, Resume and
// Stop fall through every branch and carry only the header.
std::optional<std::string> EncodeFrame(const PlayerFrame& frame) {
  const FrameType type = TypeOf(frame);
  Writer out(type);
  if (const auto* play = std::get_if<PlayFrame>(&frame)) {
    const PlayRequest& request = play->request;
    // These are the same limits ReadPayload applies, so a frame encoded here always decodes
    // without a fault.
    if (!IsMode(request.mode) || request.line < 0 || request.address.size() > kMaxAddressBytes ||
        request.title.size() > kMaxTitleBytes) {
      return std::nullopt;
    }
    out.Mode(request.mode);
    out.I32(request.line);
    out.I32(request.songId);
    out.Str(request.address);
    out.Str(request.title);
  } else if (const auto* ping = std::get_if<PingFrame>(&frame)) {
    out.U32(ping->serial);
  } else if (const auto* shown = std::get_if<WindowShownFrame>(&frame)) {
    if (!IsMode(shown->mode)) return std::nullopt;
    out.Mode(shown->mode);
  } else if (const auto* closed = std::get_if<WindowClosedFrame>(&frame)) {
    if (!IsMode(closed->mode)) return std::nullopt;
    out.Mode(closed->mode);
  } else if (const auto* state = std::get_if<MediaStateFrame>(&frame)) {
    // The count travels as a uint32 that the reader refuses above INT32_MAX, so only a
    // non-negative int is sent.
    if (!IsMode(state->mode) || state->media.count < 0 || state->title.size() > kMaxTitleBytes) {
      return std::nullopt;
    }
    out.Mode(state->mode);
    out.U8(static_cast<std::uint8_t>((state->media.playing ? kPlayingFlag : 0) |
                                     (state->media.audible ? kAudibleFlag : 0)));
    out.U32(static_cast<std::uint32_t>(state->media.count));
    out.U32(DurationToMs(state->media.durationS));
    out.Str(state->title);
  } else if (const auto* pong = std::get_if<PongFrame>(&frame)) {
    out.U32(pong->serial);
  } else if (const auto* error = std::get_if<ErrorFrame>(&frame)) {
    if (!IsErrorCode(error->code.view()) || error->text.size() > kMaxErrorTextBytes) {
      return std::nullopt;
    }
    out.Str(error->code);
    out.Str(error->text);
  }
  return std::move(out).Finish();
}

// Cuts a text to at most maxBytes without splitting a two-byte character. For bytes 'a', B0, A1,
// 'b' and a maxBytes of 2, the pair would end at byte 3, so only "a" is kept.
Text FitText(const Text& text, std::size_t maxBytes) {
  const std::string_view bytes = text.view();
  if (bytes.size() <= maxBytes) return text;
  // Characters are walked from the start: a byte of 0x80 or more opens a
  // two-byte character, and only the walk knows whether a byte is a trail.
  std::size_t end = 0;
  while (end < bytes.size()) {
    const std::size_t width = static_cast<std::uint8_t>(bytes[end]) >= 0x80 ? 2 : 1;
    if (end + width > maxBytes) break;
    end += width;
  }
  return Text::FromBytes(bytes.substr(0, end));
}

// Gives a fixed message for each fault; a value outside the enumerators gets "unknown fault".
std::string_view Describe(FrameFault fault) noexcept {
  switch (fault) {
    case FrameFault::BadMagic:
      return "bad magic byte";
    case FrameFault::UnknownVersion:
      return "unknown protocol version";
    case FrameFault::UnknownType:
      return "unknown frame type";
    case FrameFault::WrongSender:
      return "frame type of the other end";
    case FrameFault::ReservedByte:
      return "reserved header byte not zero";
    case FrameFault::Oversized:
      return "payload length over its bound";
    case FrameFault::Truncated:
      return "field runs past the payload";
    case FrameFault::TrailingBytes:
      return "bytes after the last field";
    case FrameFault::TextTooLong:
      return "text over its bound";
    case FrameFault::NulInText:
      return "NUL inside a text";
    case FrameFault::BadValue:
      return "field value out of range";
  }
  return "unknown fault";
}

// Checks only the bytes held so far, so it can run after every partial append: with two bytes
// held, only the magic and the version are judged.
std::optional<FrameFault> FrameDecoder::CheckHeader() const noexcept {
  const std::size_t held = pending_.size();
  const auto byte = [this](std::size_t i) { return static_cast<std::uint8_t>(pending_[i]); };
  if (held > 0 && byte(0) != kFrameMagic) return FrameFault::BadMagic;
  if (held > 1 && byte(1) != kProtocolVersion) return FrameFault::UnknownVersion;
  if (held > 2) {
    const std::uint8_t type = byte(2);
    if (!IsType(type)) return FrameFault::UnknownType;
    const FrameSender sender =
        (type & kPlayerBit) != 0 ? FrameSender::Player : FrameSender::Program;
    // from_ names the end this decoder listens to; a type the other end sends is refused.
    if (sender != from_) return FrameFault::WrongSender;
  }
  if (held > 3 && byte(3) != 0) return FrameFault::ReservedByte;
  if (held >= kFrameHeaderBytes) {
    std::uint64_t length = 0;
    // Byte 7 down to byte 4, so byte 4 is least significant; a uint64 holds four bytes with room
    // to spare.
    for (std::size_t i = kFrameHeaderBytes; i-- > 4;) length = (length << 8) | byte(i);
    if (length > MaxPayload(byte(2))) return FrameFault::Oversized;
  }
  return std::nullopt;
}

// Returns the frames that this chunk completes, while a partial frame waits in pending_ for the
// next call. Once fault_ is set the loop never runs again, so every later call returns nothing.
std::vector<PlayerFrame> FrameDecoder::Feed(std::string_view chunk) {
  std::vector<PlayerFrame> frames;
  while (!fault_ && !chunk.empty()) {
    // Header bytes are taken as far as the header goes and checked at once, so
    // a stream is refused at its first wrong byte and a length is checked
    // before any byte of its payload is held.
    if (pending_.size() < kFrameHeaderBytes) {
      const std::size_t take = std::min(kFrameHeaderBytes - pending_.size(), chunk.size());
      pending_.append(chunk.substr(0, take));
      chunk.remove_prefix(take);
      fault_ = CheckHeader();
      // Either the header just faulted and the loop ends, or the chunk ran out before the header
      // was complete.
      if (fault_ || pending_.size() < kFrameHeaderBytes) continue;
    }
    std::size_t length = 0;
    for (std::size_t i = kFrameHeaderBytes; i-- > 4;) {
      length = (length << 8) | static_cast<std::uint8_t>(pending_[i]);
    }
    // pending_ never holds more than the header plus its payload, so this is the count of bytes
    // still missing and cannot wrap.
    const std::size_t want = kFrameHeaderBytes + length - pending_.size();
    const std::size_t take = std::min(want, chunk.size());
    pending_.append(chunk.substr(0, take));
    chunk.remove_prefix(take);
    // The chunk is used up with the payload still incomplete; the bytes stay held for the next
    // Feed.
    if (pending_.size() < kFrameHeaderBytes + length) break;

    Reader in(std::string_view(pending_).substr(kFrameHeaderBytes));
    PlayerFrame frame =
        ReadPayload(static_cast<FrameType>(static_cast<std::uint8_t>(pending_[2])), in);
    // A payload that parsed but left bytes unread faults as TrailingBytes.
    fault_ = in.End();
    if (!fault_) frames.push_back(std::move(frame));
    // Cleared so that the rest of the chunk starts a new header.
    pending_.clear();
  }
  // After a fault the held bytes can never form a frame, so they are dropped.
  if (fault_) pending_.clear();
  return frames;
}

}  // namespace qingyou
