#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "playback/displaymode.h"
#include "playback/playrequest.h"
#include "playback/songstate.h"
#include "text/text.h"

namespace qingyou {

// The frames between the program and its player process, over a socket pair.
//
// A frame is an 8-byte header and a payload:
//   byte 0     kFrameMagic
//   byte 1     kProtocolVersion
//   byte 2     the type (FrameType); the high bit set for a frame the player sends
//   byte 3     0 (kept for later use, so it must be 0 now)
//   bytes 4-7  the payload's length, unsigned 32 bits little-endian
// Payload fields follow one another without padding: integers are fixed-width
// little-endian, a mode is one byte (0 windowed, 1 floating), a text is an
// unsigned 16-bit little-endian length and that many bytes (GBK, no NUL).
// Every byte of a frame is accounted for: one encoding per frame, so a
// decoded frame encodes back to the very bytes it came from.

inline constexpr std::uint8_t kFrameMagic = 0xC7;
inline constexpr std::uint8_t kProtocolVersion = 1;
inline constexpr std::size_t kFrameHeaderBytes = 8;

// The player page's address: the site's base and a song id, well under a
// hundred bytes; 2 KiB leaves room for any site address a build is given.
inline constexpr std::size_t kMaxAddressBytes = 2048;
// A song's title goes into a window caption and a screen reader's speech; the
// site's titles are tens of bytes. The page can set a title of any length:
// the player cuts it (FitText) rather than send it.
inline constexpr std::size_t kMaxTitleBytes = 1024;
// An error code is a word for the log and for a test to match, not a sentence.
inline constexpr std::size_t kMaxErrorCodeBytes = 32;
// An error's text is one log line.
inline constexpr std::size_t kMaxErrorTextBytes = 1024;
// The largest payload any frame can have (a play frame with both texts at
// their bounds). Each type has its own largest payload, and a header
// announcing more than its type's is refused before its payload is read, so
// a hostile length never sizes a buffer.
inline constexpr std::size_t kMaxPayloadBytes =
    1 + 4 + 4 + (2 + kMaxAddressBytes) + (2 + kMaxTitleBytes);
inline constexpr std::size_t kMaxFrameBytes = kFrameHeaderBytes + kMaxPayloadBytes;

// Which end sends a frame; a decoder takes only the other end's frames.
enum class FrameSender : std::uint8_t { Program, Player };

// The type byte of each frame. 0x01-0x7F come from the program, 0x81-0xFF from
// the player; a value not listed is refused.
enum class FrameType : std::uint8_t {
  Play = 0x01,
  Close = 0x02,
  Pause = 0x03,
  Resume = 0x04,
  Stop = 0x05,
  Ping = 0x06,
  WindowShown = 0x81,
  WindowClosed = 0x82,
  MediaState = 0x83,
  Pong = 0x84,
  Error = 0x85,
};

// From the program.
// Play `request` in the player window of its mode (made or brought forward).
// Its line is 0 or more; address and title within their bounds.
struct PlayFrame {
  PlayRequest request;
  bool operator==(const PlayFrame&) const = default;
};
// Close every player window, ending their songs.
struct CloseFrame {
  bool operator==(const CloseFrame&) const = default;
};
// Pause, resume and stop act on the page of the last play; nothing once its
// window has closed. Stop closes that window, as Esc would.
struct PauseFrame {
  bool operator==(const PauseFrame&) const = default;
};
struct ResumeFrame {
  bool operator==(const ResumeFrame&) const = default;
};
struct StopFrame {
  bool operator==(const StopFrame&) const = default;
};
// Asks for a PongFrame with the same serial, so an answer that comes late is
// not taken for the answer to a later ping.
struct PingFrame {
  std::uint32_t serial = 0;
  bool operator==(const PingFrame&) const = default;
};

// From the player.
struct WindowShownFrame {
  DisplayMode mode = DisplayMode::Windowed;
  bool operator==(const WindowShownFrame&) const = default;
};
struct WindowClosedFrame {
  DisplayMode mode = DisplayMode::Windowed;
  bool operator==(const WindowClosedFrame&) const = default;
};
// What the page of the window of `mode` plays, sent when it changes. The
// duration travels in whole milliseconds: a fraction below that is lost, and
// a duration that is not finite and positive (unknown, or a stream's
// endless one) travels as 0, which every reader takes as no length; more than
// 2^32 - 1 ms (49 days) is sent as that. The count is 0 to INT32_MAX.
struct MediaStateFrame {
  DisplayMode mode = DisplayMode::Windowed;
  PageMedia media;
  Text title;
  bool operator==(const MediaStateFrame&) const = default;
};
struct PongFrame {
  std::uint32_t serial = 0;
  bool operator==(const PongFrame&) const = default;
};
// Something the player could not do. `code` is 1 to kMaxErrorCodeBytes of
// a-z, 0-9, '-' and '.', for the log and for tests to match; `text` says it
// for a person (GBK).
struct ErrorFrame {
  Text code;
  Text text;
  bool operator==(const ErrorFrame&) const = default;
};

using PlayerFrame =
    std::variant<PlayFrame, CloseFrame, PauseFrame, ResumeFrame, StopFrame, PingFrame,
                 WindowShownFrame, WindowClosedFrame, MediaStateFrame, PongFrame, ErrorFrame>;

[[nodiscard]] FrameType TypeOf(const PlayerFrame& frame) noexcept;
[[nodiscard]] FrameSender SenderOf(const PlayerFrame& frame) noexcept;

// The frame's bytes, header included. Nothing when a field is outside its
// rule above (a text over its bound, a negative line, a negative media count,
// a mode or an error code out of range); the caller then sends nothing.
[[nodiscard]] std::optional<std::string> EncodeFrame(const PlayerFrame& frame);

// `text` cut to at most `maxBytes` bytes, never inside a two-byte character.
[[nodiscard]] Text FitText(const Text& text, std::size_t maxBytes);

// Why a stream was refused. After any of them the stream cannot be followed
// further: the connection must be reset.
enum class FrameFault : std::uint8_t {
  BadMagic,
  UnknownVersion,
  UnknownType,
  WrongSender,    // a known type that the other end sends
  ReservedByte,   // byte 3 of the header is not 0
  Oversized,      // a payload length over the bound of its frame type
  Truncated,      // a field runs past the end of the payload
  TrailingBytes,  // the payload goes on after its last field
  TextTooLong,    // a text over its own bound
  NulInText,
  BadValue,  // a mode, a flag, a line, a count or an error code out of range
};

// A short English phrase for the log line ("bad magic byte").
[[nodiscard]] std::string_view Describe(FrameFault fault) noexcept;

// Takes a stream in chunks of any size (a read may end anywhere) and gives
// its whole frames. Holds at most one unfinished frame between chunks
// (kMaxFrameBytes), whatever it is fed. Refuses the stream at the first byte
// that no frame of `from` can have; from then on it gives nothing.
class FrameDecoder {
 public:
  // Decodes the frames `from` sends.
  explicit FrameDecoder(FrameSender from) noexcept : from_(from) {}

  // The frames completed by `chunk`, in order; those before a refusal are
  // given. Nothing once the stream was refused.
  [[nodiscard]] std::vector<PlayerFrame> Feed(std::string_view chunk);

  // Why the stream was refused; nothing while it is followed.
  [[nodiscard]] std::optional<FrameFault> fault() const noexcept { return fault_; }
  // Whether bytes of an unfinished frame are held: a stream that ends now
  // ends inside a frame.
  [[nodiscard]] bool midFrame() const noexcept { return !pending_.empty(); }

 private:
  // Checks the header bytes held so far; the fault, if any.
  [[nodiscard]] std::optional<FrameFault> CheckHeader() const noexcept;

  FrameSender from_;
  std::string pending_;
  std::optional<FrameFault> fault_;
};

}  // namespace qingyou
