/*
 * Tests the framed byte protocol between the program and the player. Each frame is a header of
 * magic, version, type, a reserved zero byte and a little-endian 32-bit payload length, followed
 * by the payload. Raw, U32 and Str build these bytes by hand, so layouts can be stated exactly and
 * broken on purpose. EncodeFrame turns a PlayerFrame into bytes or refuses it. A FrameDecoder made
 * for one sender takes bytes in any chunking, returns whole frames, and records the first
 * FrameFault, after which it accepts nothing more.
 */
#include "playback/playerprotocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/codepage.h"

namespace qingyou {
namespace {

// A frame's bytes written out by hand: magic, version, `type`, the reserved
// byte, `payload`'s length (or `length` when given) and `payload`.
std::string Raw(std::uint8_t type, const std::string& payload,
                std::optional<std::uint32_t> length = {}) {
  // length lets a header claim more or fewer bytes than payload holds, which the oversize and
  // truncation cases need.
  const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(payload.size()));
  std::string bytes = {static_cast<char>(kFrameMagic), static_cast<char>(kProtocolVersion),
                       static_cast<char>(type), '\0'};
  // The least significant byte comes first, so a length of 17 gives the bytes 11 00 00 00 in hex.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(n >> shift));
  return bytes + payload;
}

std::string U32(std::uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
  return bytes;
}

// Text as the protocol carries it is a two-byte little-endian length followed by the bytes, so "a"
// gives 01 00 61.
std::string Str(const std::string& text) {
  return std::string{static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)} +
         text;
}

// A failed encode is recorded as a test failure and yields an empty string, so the caller's
// comparisons fail instead of throwing.
std::string Encoded(const PlayerFrame& frame) {
  const std::optional<std::string> bytes = EncodeFrame(frame);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or("");
}

PlayRequest Request(DisplayMode mode, int line, int songId, Text address, Text title) {
  PlayRequest request;
  request.mode = mode;
  request.line = line;
  request.songId = songId;
  request.address = std::move(address);
  request.title = std::move(title);
  return request;
}

PageMedia Media(int count, bool playing, double durationS, bool audible) {
  PageMedia media;
  media.count = count;
  media.playing = playing;
  media.durationS = durationS;
  media.audible = audible;
  return media;
}

struct RoundTrip {
  const char* name;
  PlayerFrame frame;
};

// Every kind of frame, each field at an edge where it has one.
std::vector<RoundTrip> ProgramFrames() {
  // These are GBK bytes, so titles carry two-byte characters.
  const Text chinese = Utf8ToGbk("月亮代表我的心");
  // Line at INT32_MAX and song id at INT32_MIN check that both travel as full 32-bit values, with
  // the id keeping its sign.
  return {
      {"play windowed",
       PlayFrame{Request(DisplayMode::Windowed, 0, 2345678,
                         "http://127.0.0.1:18765/player.swf?songtype=fc&songid=2345678", chinese)}},
      {"play floating, extreme line and id, empty texts",
       PlayFrame{Request(DisplayMode::Floating, std::numeric_limits<std::int32_t>::max(),
                         std::numeric_limits<std::int32_t>::min(), "", "")}},
      {"play with both texts at their bounds",
       PlayFrame{Request(DisplayMode::Windowed, 7, -1,
                         Text::FromBytes(std::string(kMaxAddressBytes, 'a')),
                         Text::FromBytes(std::string(kMaxTitleBytes, '\xB0')))}},
      {"close", CloseFrame{}},
      {"pause", PauseFrame{}},
      {"resume", ResumeFrame{}},
      {"stop", StopFrame{}},
      {"ping 0", PingFrame{0}},
      {"ping top serial", PingFrame{0xFFFFFFFFu}},
  };
}

// Frames only the player sends, with counts, durations and texts at their limits. 4294967.295 s is
// the largest duration, 2^32 - 1 milliseconds.
std::vector<RoundTrip> PlayerFrames() {
  return {
      {"window shown floating", WindowShownFrame{DisplayMode::Floating}},
      {"window shown windowed", WindowShownFrame{DisplayMode::Windowed}},
      {"window closed windowed", WindowClosedFrame{DisplayMode::Windowed}},
      {"window closed floating", WindowClosedFrame{DisplayMode::Floating}},
      {"media playing, audible, thousandths",
       MediaStateFrame{DisplayMode::Windowed, Media(1, true, 213.456, true), Utf8ToGbk("小幸运")}},
      {"media paused, silent, no length",
       MediaStateFrame{DisplayMode::Floating, Media(0, false, 0, false), ""}},
      {"media audible without elements",
       MediaStateFrame{DisplayMode::Windowed, Media(0, false, 0.001, true), "x"}},
      {"media count at its top, longest duration",
       MediaStateFrame{DisplayMode::Floating,
                       Media(std::numeric_limits<std::int32_t>::max(), true, 4294967.295, false),
                       Text::FromBytes(std::string(kMaxTitleBytes, 't'))}},
      {"pong", PongFrame{0x01020304u}},
      {"error", ErrorFrame{"engine-start", Utf8ToGbk("网页引擎无法启动")}},
      {"error with longest code and text",
       ErrorFrame{Text::FromBytes(std::string(kMaxErrorCodeBytes, 'z')),
                  Text::FromBytes(std::string(kMaxErrorTextBytes, 'e'))}},
  };
}

// Concatenates all frames of one sender, giving the input for the split tests.
std::string Stream(const std::vector<RoundTrip>& cases) {
  std::string bytes;
  for (const RoundTrip& c : cases) bytes += Encoded(c.frame);
  return bytes;
}

// These are the frames a correct decoder must return for Stream's bytes, in the same order.
std::vector<PlayerFrame> Frames(const std::vector<RoundTrip>& cases) {
  std::vector<PlayerFrame> frames;
  for (const RoundTrip& c : cases) frames.push_back(c.frame);
  return frames;
}

// Moves each frame onto the end of to, keeping the order of successive Feed calls.
void Append(std::vector<PlayerFrame>& to, std::vector<PlayerFrame> frames) {
  for (PlayerFrame& frame : frames) to.push_back(std::move(frame));
}

// Each frame must decode to an equal frame from its own sender. From the other sender it must be
// refused as WrongSender, which keeps program types 0x01-0x06 and player types 0x81-0x85 apart.
TEST(PlayerProtocol, EveryFrameDecodesToItselfFromItsSenderOnly) {
  for (const auto& [sender, cases] : {std::pair{FrameSender::Program, ProgramFrames()},
                                      std::pair{FrameSender::Player, PlayerFrames()}}) {
    for (const RoundTrip& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(SenderOf(c.frame), sender);
      const std::string bytes = Encoded(c.frame);
      FrameDecoder decoder(sender);
      // One frame in must give exactly one equal frame out, with no fault and nothing left half
      // read.
      EXPECT_EQ(decoder.Feed(bytes), std::vector<PlayerFrame>{c.frame});
      EXPECT_EQ(decoder.fault(), std::nullopt);
      EXPECT_FALSE(decoder.midFrame());

      const FrameSender other =
          sender == FrameSender::Program ? FrameSender::Player : FrameSender::Program;
      FrameDecoder wrong(other);
      // The wrong-side decoder returns nothing at all, not a frame followed by a fault.
      EXPECT_TRUE(wrong.Feed(bytes).empty());
      EXPECT_EQ(wrong.fault(), FrameFault::WrongSender);
    }
  }
}

// The layout itself, so that both ends agree byte for byte whatever the
// encoder and decoder agree between themselves.
TEST(PlayerProtocol, FramesHaveTheirLayoutByteForByte) {
  struct Case {
    const char* name;
    PlayerFrame frame;
    std::string bytes;
  };
  // Payloads follow the order the decoder reads, with floating mode as 1 and windowed as 0. Play
  // is mode, then line and song id as 32-bit little-endian values, then address and title as Str.
  // Media state is mode, a flag byte, count, duration in milliseconds and title, so 1.5 s is 1500,
  // bytes DC 05.
  const Case cases[] = {
      {"play", PlayFrame{Request(DisplayMode::Floating, 2, 0x01020304, "ab", "\xD4\xC2")},
       Raw(0x01, std::string("\x01\x02\0\0\0\x04\x03\x02\x01\x02\0ab\x02\0\xD4\xC2", 17))},
      {"close", CloseFrame{}, Raw(0x02, "")},
      {"pause", PauseFrame{}, Raw(0x03, "")},
      {"resume", ResumeFrame{}, Raw(0x04, "")},
      {"stop", StopFrame{}, Raw(0x05, "")},
      {"ping", PingFrame{0xA1B2C3D4u}, Raw(0x06, "\xD4\xC3\xB2\xA1")},
      {"window shown", WindowShownFrame{DisplayMode::Windowed}, Raw(0x81, std::string(1, '\0'))},
      {"window closed", WindowClosedFrame{DisplayMode::Floating}, Raw(0x82, "\x01")},
      {"media state", MediaStateFrame{DisplayMode::Floating, Media(3, true, 1.5, true), "t"},
       Raw(0x83, std::string("\x01\x03\x03\0\0\0\xDC\x05\0\0\x01\0t", 13))},
      {"pong", PongFrame{7}, Raw(0x84, std::string("\x07\0\0\0", 4))},
      {"error", ErrorFrame{"e", "why"}, Raw(0x85, std::string("\x01\0e\x03\0why", 8))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encoded(c.frame), c.bytes);
  }
}

// Each sender's stream is fed whole once, then split in two at every position from 0 to its
// length, then one byte at a time. Every way must give the same frames, and the first and last
// cuts leave one chunk empty.
TEST(PlayerProtocol, StreamSplitAtEveryByteGivesTheSameFrames) {
  for (const auto& [sender, cases] : {std::pair{FrameSender::Program, ProgramFrames()},
                                      std::pair{FrameSender::Player, PlayerFrames()}}) {
    const std::string stream = Stream(cases);
    const std::vector<PlayerFrame> expected = Frames(cases);
    {
      SCOPED_TRACE("every frame in one chunk");
      FrameDecoder decoder(sender);
      EXPECT_EQ(decoder.Feed(stream), expected);
    }
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      FrameDecoder decoder(sender);
      std::vector<PlayerFrame> got = decoder.Feed(std::string_view(stream).substr(0, cut));
      Append(got, decoder.Feed(std::string_view(stream).substr(cut)));
      // ASSERT stops at the first bad cut, so a single fault does not print a failure for every
      // position.
      ASSERT_EQ(got, expected);
      ASSERT_EQ(decoder.fault(), std::nullopt);
      ASSERT_FALSE(decoder.midFrame());
    }
    {
      SCOPED_TRACE("a byte at a time");
      FrameDecoder decoder(sender);
      std::vector<PlayerFrame> got;
      // Each byte is its own one-byte view, so the decoder must keep every partial header and
      // payload between calls.
      for (const char byte : stream) Append(got, decoder.Feed(std::string_view(&byte, 1)));
      EXPECT_EQ(got, expected);
    }
  }
}

// A frame missing only its last byte gives nothing and no fault, and midFrame reports the held
// bytes until the final byte completes the frame.
TEST(PlayerProtocol, UnfinishedFrameIsHeldUntilItsLastByte) {
  const std::string bytes = Encoded(PingFrame{5});
  FrameDecoder decoder(FrameSender::Program);
  EXPECT_FALSE(decoder.midFrame());
  // The ping frame is 12 bytes, an 8-byte header and a 4-byte serial, so 11 are fed here.
  EXPECT_TRUE(decoder.Feed(std::string_view(bytes).substr(0, bytes.size() - 1)).empty());
  EXPECT_TRUE(decoder.midFrame());
  EXPECT_EQ(decoder.fault(), std::nullopt);
  EXPECT_EQ(decoder.Feed(std::string_view(bytes).substr(bytes.size() - 1)),
            std::vector<PlayerFrame>{PingFrame{5}});
  EXPECT_FALSE(decoder.midFrame());
}

TEST(PlayerProtocol, MalformedStreamsAreRefusedWithTheirReason) {
  // ping and play are well-formed frames that the cases below are cut from, so changing one field
  // of them isolates the fault under test.
  const std::string ping = Raw(0x06, U32(1));
  const std::string play = Raw(0x01, std::string(1, '\0') + U32(0) + U32(9) + Str("a") + Str("t"));
  struct Case {
    const char* name;
    FrameSender from;
    std::string bytes;
    FrameFault fault;
    // Whole frames before the fault, given all the same.
    std::size_t framesBefore = 0;
  };
  // A payload longer than a fixed-size type allows is Oversized, and a shorter one is Truncated.
  // Bytes left after the last field of a play or media state are TrailingBytes. A player type sent
  // from the program's side is WrongSender rather than UnknownType. A length over kMaxPayloadBytes
  // is refused from the header alone, with no payload sent.
  const Case cases[] = {
      {"bad magic", FrameSender::Program, "\x51", FrameFault::BadMagic},
      {"bad magic after a good frame", FrameSender::Program, ping + "Q", FrameFault::BadMagic, 1},
      {"unknown version", FrameSender::Program, "\xC7\x02", FrameFault::UnknownVersion},
      {"version 0", FrameSender::Player, std::string("\xC7\0", 2), FrameFault::UnknownVersion},
      {"unknown type", FrameSender::Program, Raw(0x07, ""), FrameFault::UnknownType},
      {"type 0", FrameSender::Player, Raw(0x00, ""), FrameFault::UnknownType},
      {"unknown player type", FrameSender::Player, Raw(0x86, ""), FrameFault::UnknownType},
      {"player frame from the program's side", FrameSender::Program, Raw(0x84, U32(1)),
       FrameFault::WrongSender},
      {"program frame from the player's side", FrameSender::Player, ping, FrameFault::WrongSender},
      {"reserved byte set", FrameSender::Program, "\xC7\x01\x03\x01", FrameFault::ReservedByte},
      {"length at 2^32 - 1, no payload sent", FrameSender::Program, Raw(0x01, "", 0xFFFFFFFFu),
       FrameFault::Oversized},
      {"play one byte over the largest payload", FrameSender::Program,
       Raw(0x01, "", static_cast<std::uint32_t>(kMaxPayloadBytes + 1)), FrameFault::Oversized},
      {"pause with a payload", FrameSender::Program, Raw(0x03, "x"), FrameFault::Oversized},
      {"ping with five bytes", FrameSender::Program, Raw(0x06, U32(1) + "x"),
       FrameFault::Oversized},
      {"window shown without its mode", FrameSender::Player, Raw(0x81, ""), FrameFault::Truncated},
      {"ping with three bytes", FrameSender::Program, Raw(0x06, "abc"), FrameFault::Truncated},
      {"play cut inside its title", FrameSender::Program,
       Raw(0x01, std::string(1, '\0') + U32(0) + U32(9) + Str("a") + std::string("\x05\0ti", 4)),
       FrameFault::Truncated},
      {"play without its title", FrameSender::Program,
       Raw(0x01, std::string(1, '\0') + U32(0) + U32(9) + Str("a")), FrameFault::Truncated},
      {"error text's length cut", FrameSender::Player, Raw(0x85, Str("e") + "\x01"),
       FrameFault::Truncated},
      {"byte after the title", FrameSender::Program,
       Raw(0x01, std::string(1, '\0') + U32(0) + U32(9) + Str("a") + Str("t") + "x"),
       FrameFault::TrailingBytes, 0},
      {"good frame then one with trailing bytes", FrameSender::Player,
       Raw(0x83, "\x01\x01" + U32(1) + U32(0) + Str("t")) +
           Raw(0x83, "\x01\x01" + U32(1) + U32(0) + Str("t") + "zz"),
       FrameFault::TrailingBytes, 1},
      {"address over its bound", FrameSender::Program,
       Raw(0x01, std::string(1, '\0') + U32(0) + U32(9) +
                     Str(std::string(kMaxAddressBytes + 1, 'a')) + Str("")),
       FrameFault::TextTooLong},
      // Refused at its length, before any of its bytes: the whole payload
      // would be over the frame's bound too, which is checked first.
      {"title's length over its bound", FrameSender::Player,
       Raw(0x83, std::string("\0\0", 2) + U32(0) + U32(0) + std::string("\x01\x04", 2)),
       FrameFault::TextTooLong},
      {"media state over its frame's bound", FrameSender::Player,
       Raw(0x83,
           std::string("\0\0", 2) + U32(0) + U32(0) + Str(std::string(kMaxTitleBytes + 1, 't'))),
       FrameFault::Oversized},
      {"error code over its bound", FrameSender::Player,
       Raw(0x85, Str(std::string(kMaxErrorCodeBytes + 1, 'e')) + Str("")), FrameFault::TextTooLong},
      {"NUL in an address", FrameSender::Program,
       Raw(0x01, std::string(1, '\0') + U32(0) + U32(9) + Str(std::string("a\0b", 3)) + Str("")),
       FrameFault::NulInText},
      {"NUL ending a title", FrameSender::Player,
       Raw(0x83, std::string("\0\0", 2) + U32(0) + U32(0) + Str(std::string("t\0", 2))),
       FrameFault::NulInText},
      {"NUL in an error text", FrameSender::Player, Raw(0x85, Str("e") + Str(std::string(1, '\0'))),
       FrameFault::NulInText},
      {"play mode 2", FrameSender::Program,
       Raw(0x01, "\x02" + U32(0) + U32(9) + Str("a") + Str("t")), FrameFault::BadValue},
      {"close with a payload", FrameSender::Program, Raw(0x02, std::string(1, '\0')),
       FrameFault::Oversized},
      {"window closed mode 255", FrameSender::Player, Raw(0x82, "\xFF"), FrameFault::BadValue},
      {"window shown mode 2", FrameSender::Player, Raw(0x81, "\x02"), FrameFault::BadValue},
      {"window closed mode 128", FrameSender::Player, Raw(0x82, "\x80"), FrameFault::BadValue},
      {"media state mode 2", FrameSender::Player,
       Raw(0x83, std::string("\x02\0", 2) + U32(0) + U32(0) + Str("")), FrameFault::BadValue},
      {"negative line", FrameSender::Program,
       Raw(0x01, std::string(1, '\0') + U32(0xFFFFFFFFu) + U32(9) + Str("a") + Str("t")),
       FrameFault::BadValue},
      {"unknown media flag", FrameSender::Player,
       Raw(0x83, std::string("\0\x04", 2) + U32(0) + U32(0) + Str("")), FrameFault::BadValue},
      {"media count over INT32_MAX", FrameSender::Player,
       Raw(0x83, std::string("\0\0", 2) + U32(0x80000000u) + U32(0) + Str("")),
       FrameFault::BadValue},
      {"empty error code", FrameSender::Player, Raw(0x85, Str("") + Str("why")),
       FrameFault::BadValue},
      {"error code with a capital", FrameSender::Player, Raw(0x85, Str("Engine") + Str("")),
       FrameFault::BadValue},
      {"error code with a space", FrameSender::Player, Raw(0x85, Str("a b") + Str("")),
       FrameFault::BadValue},
  };
  // Each case is fed whole and then one byte at a time. Both ways must stop at the same fault
  // after the same number of whole frames.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t chunk : {c.bytes.size(), std::size_t{1}}) {
      SCOPED_TRACE("chunks of " + std::to_string(chunk));
      FrameDecoder decoder(c.from);
      std::size_t frames = 0;
      for (std::size_t at = 0; at < c.bytes.size(); at += chunk) {
        frames += decoder.Feed(std::string_view(c.bytes).substr(at, chunk)).size();
      }
      EXPECT_EQ(frames, c.framesBefore);
      ASSERT_EQ(decoder.fault(), c.fault)
          << (decoder.fault() ? Describe(*decoder.fault()) : "no fault");
      // After a fault nothing is left half read, even when the fault came in the middle of a
      // payload.
      EXPECT_FALSE(decoder.midFrame());
      // A refused stream stays refused: a good frame after it is not taken.
      EXPECT_TRUE(decoder.Feed(c.from == FrameSender::Program ? ping : Raw(0x84, U32(1))).empty());
      EXPECT_EQ(decoder.fault(), c.fault);
    }
  }
  // The well-formed frames the cases above are cut from are taken.
  FrameDecoder decoder(FrameSender::Program);
  EXPECT_EQ(decoder.Feed(play + ping).size(), 2u);
  EXPECT_EQ(decoder.fault(), std::nullopt);
}

// EncodeFrame gives nullopt for the same kinds of value the decoder refuses. That means a negative
// line or count, a mode other than the two, an empty or capitalised error code, or any text over
// its bound.
TEST(PlayerProtocol, FieldsOutsideTheirRulesAreNotEncoded) {
  // The address is within its bound, so each case breaks only the field it names.
  const Text address = "http://127.0.0.1:18765/player.swf?songtype=fc&songid=1";
  const struct Case {
    const char* name;
    PlayerFrame frame;
  } cases[] = {
      {"title one byte over",
       PlayFrame{Request(DisplayMode::Windowed, 0, 1, address,
                         Text::FromBytes(std::string(kMaxTitleBytes + 1, 't')))}},
      {"address one byte over",
       PlayFrame{Request(DisplayMode::Windowed, 0, 1,
                         Text::FromBytes(std::string(kMaxAddressBytes + 1, 'a')), "t")}},
      {"line -1", PlayFrame{Request(DisplayMode::Windowed, -1, 1, address, "t")}},
      {"play mode 2", PlayFrame{Request(static_cast<DisplayMode>(2), 0, 1, address, "t")}},
      {"shown mode 2", WindowShownFrame{static_cast<DisplayMode>(2)}},
      {"closed mode 2", WindowClosedFrame{static_cast<DisplayMode>(2)}},
      {"media count -1", MediaStateFrame{DisplayMode::Windowed, Media(-1, false, 0, false), ""}},
      {"media title one byte over",
       MediaStateFrame{DisplayMode::Windowed, Media(1, true, 1, true),
                       Text::FromBytes(std::string(kMaxTitleBytes + 1, 't'))}},
      {"media mode 2", MediaStateFrame{static_cast<DisplayMode>(2), Media(1, true, 1, true), ""}},
      {"empty error code", ErrorFrame{"", "why"}},
      {"error code with a capital", ErrorFrame{"Oops", ""}},
      {"error code one byte over",
       ErrorFrame{Text::FromBytes(std::string(kMaxErrorCodeBytes + 1, 'e')), ""}},
      {"error text one byte over",
       ErrorFrame{"e", Text::FromBytes(std::string(kMaxErrorTextBytes + 1, 'e'))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeFrame(c.frame), std::nullopt);
  }
}

// Durations travel as whole milliseconds in 32 bits. 1.0004 s is 1000.4 ms and rounds to 1000, and
// 1.0006 s rounds to 1001. Negative, NaN and infinite values travel as 0, and anything past 2^32 -
// 1 ms arrives as 4294967.295 s.
TEST(PlayerProtocol, DurationTravelsInWholeMillisecondsAndUnknownAsZero) {
  const struct Case {
    const char* name;
    double sent;
    double received;
  } cases[] = {
      {"whole milliseconds", 213.456, 213.456},
      {"rounded to the nearest", 1.0004, 1.0},
      {"rounded up", 1.0006, 1.001},
      {"zero", 0, 0},
      {"negative", -5, 0},
      {"NaN", std::nan(""), 0},
      {"endless stream", std::numeric_limits<double>::infinity(), 0},
      {"minus infinity", -std::numeric_limits<double>::infinity(), 0},
      {"longer than the field holds", 1e12, 4294967.295},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // There is one media state frame per case, decoded from the player's side, where media state
    // frames come from.
    const std::string bytes =
        Encoded(MediaStateFrame{DisplayMode::Windowed, Media(1, true, c.sent, true), ""});
    FrameDecoder decoder(FrameSender::Player);
    const std::vector<PlayerFrame> frames = decoder.Feed(bytes);
    ASSERT_EQ(frames.size(), 1u);
    // std::get throws if the decoded frame is not a MediaStateFrame, which fails the case.
    EXPECT_EQ(std::get<MediaStateFrame>(frames[0]).media.durationS, c.received);
  }
}

// FitText keeps at most max bytes without splitting a two-byte character. A byte after a lead byte
// counts as its trail even in the ASCII range, so \x81\x41 in "a\x81\x41\x42" stays together and a
// max of 2 keeps only "a".
TEST(PlayerProtocol, FitTextCutsBetweenCharacters) {
  const struct Case {
    const char* name;
    std::string text;
    std::size_t max;
    std::string fitted;
  } cases[] = {
      {"short enough", "abc", 3, "abc"},
      {"ASCII cut", "abcdef", 4, "abcd"},
      {"two-byte characters whole", "\xD4\xC2\xC1\xC1", 4, "\xD4\xC2\xC1\xC1"},
      {"not inside a character", "\xD4\xC2\xC1\xC1", 3, "\xD4\xC2"},
      {"a trail byte that looks like ASCII is still a trail", "a\x81\x41\x42", 2, "a"},
      {"mixed, cut after a trail", "a\x81\x41\x42", 3, "a\x81\x41"},
      {"zero", "abc", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitText(Text::FromBytes(c.text), c.max).str(), c.fitted);
  }
}

}  // namespace
}  // namespace qingyou
