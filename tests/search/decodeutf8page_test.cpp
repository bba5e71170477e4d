/*
 * Tests DecodeUtf8Page, which turns a UTF-8 page into GBK and stops at the first NUL. It writes
 * one '?' for each maximal ill-formed subpart, for an incomplete sequence at the end, and for each
 * character GBK lacks. Hand-written cases pin each rule. Then every BMP character, a sample of
 * characters beyond it, seeded generated pages and seeded random bytes are compared with
 * reference::Utf8PageDecoder, the step-by-step rule.
 */
#include "search/decodeutf8page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/reference/decodeutf8page.h"
#include "text/bytesops.h"

namespace qingyou {
namespace {

// The bytes pass through by length, so the NUL bytes that the cases build into their std::strings
// reach the decoder.
ByteString Bytes(std::string_view bytes) {
  return ByteString::FromBytes(bytes);
}

struct PageCase {
  const char* name;
  std::string page;  // UTF-8 bytes
  std::string text;  // GBK bytes expected
};

TEST(DecodeUtf8Page, TurnsUtf8IntoGbkUpToTheFirstNul) {
  // In the case of a NUL inside a broken sequence, the lead byte cut off by the NUL gives its
  // single '?' first, and then decoding stops at the NUL.
  const PageCase cases[] = {
      {"empty page", "", ""},
      {"one Chinese character", "\xE4\xB8\xAD", "\xD6\xD0"},
      {"markup around Chinese", "<b>\xE4\xB8\xAD\xE6\x96\x87</b>", "<b>\xD6\xD0\xCE\xC4</b>"},
      {"GBK-only character", "\xE8\x8F\xAF", "\xC8\x41"},
      {"two-byte UTF-8 character", "caf\xC3\xA9", "caf\xA8\xA6"},
      {"last byte 0x7E", "ab~", "ab~"},
      {"last byte 0x7F", "ab\x7F", "ab\x7F"},
      {"last byte 0x80 and above", "a\xE4\xB8\xAD", "a\xD6\xD0"},
      {"NUL in the middle", std::string("ab\0cd", 5), "ab"},
      {"NUL first", std::string("\0abc", 4), ""},
      {"NUL last", std::string("abc\0", 4), "abc"},
      {"NUL inside a broken sequence", std::string("a\xE4\0\xB8\xAD", 5), "a?"},
      {"character GBK lacks",
       "a\xED\x95\x9C"
       "b",
       "a?b"},  // U+D55C
      {"replacement character itself", "\xEF\xBF\xBD", "?"},
      {"euro sign, whose GBK form is the lone byte 0x80", "9\xE2\x82\xAC", "9?"},
      {"euro sign before a Chinese character", "\xE2\x82\xAC\xE4\xB8\xAD", "?\xD6\xD0"},
      {"character beyond U+FFFF is one ?",
       "a\xF0\x9F\x8E\xB5"
       "b",
       "a?b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeUtf8Page(Bytes(c.page)).str(), c.text);
  }
}

// A page that ends mid-character gives one '?' for the whole unfinished sequence, however many of
// its bytes arrived, and every byte before that sequence is kept.
TEST(DecodeUtf8Page, PageCutInsideACharacterKeepsEverythingBeforeIt) {
  const PageCase cases[] = {
      {"lead byte only", "ab\xE4", "ab?"},
      {"two of three bytes", "\xE4\xB8\xAD\xE6\x96", "\xD6\xD0?"},
      {"three of four bytes", "x\xF0\x9F\x8E", "x?"},
      {"two-byte character cut", "x\xC3", "x?"},
      {"long ASCII run before the cut", "0123456789abcdef\xE4\xB8", "0123456789abcdef?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeUtf8Page(Bytes(c.page)).str(), c.text);
  }
}

// When the byte after a lead is outside the range that lead allows, as in overlong forms, encoded
// surrogates and values beyond U+10FFFF, the lead is a subpart on its own. Each byte after it is
// then a stray continuation, so three bytes give three '?'.
TEST(DecodeUtf8Page, MalformedBytesGiveOneQuestionMarkPerMaximalSubpartAndDecodingGoesOn) {
  const PageCase cases[] = {
      {"stray continuation byte", "a\x80z", "a?z"},
      {"two stray continuation bytes", "\x80\xBF", "??"},
      {"overlong two-byte NUL", "\xC0\x80", "??"},
      {"overlong three-byte form", "\xE0\x80\xAF", "???"},
      {"encoded surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"bytes that never start a character", "\xF5\xFE\xFF", "???"},
      {"lead byte followed by ASCII",
       "\xE4"
       "abc",
       "?abc"},
      {"two good bytes then a new lead", "\xE4\xB8\xE4\xB8\xAD", "?\xD6\xD0"},
      {"four-byte start then ASCII",
       "\xF0\x9F\x8E"
       "A",
       "?A"},
      {"Latin-1 text", "caf\xE9 ol\xE9", "caf? ol?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeUtf8Page(Bytes(c.page)).str(), c.text);
  }
}

TEST(DecodeUtf8Page, AgreesWithTheStepByStepRuleOnEveryBmpCharacter) {
  const reference::Utf8PageDecoder reference;
  std::string page;
  // The loop starts at 1 because a NUL would end the page and hide every later character.
  // Surrogates are skipped because encoding them gives malformed bytes, not characters.
  for (std::uint32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x80) {
      page += static_cast<char>(c);
    } else if (c < 0x800) {
      page += static_cast<char>(0xC0 | c >> 6);
      page += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // This is the three-byte form. For example, 0x4E2D gives 0xE0 | 0x4 = E4, 0x80 | (0x138 &
      // 0x3F) = B8, and 0x80 | 0x2D = AD.
      page += static_cast<char>(0xE0 | c >> 12);
      page += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      page += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // One page holds about 63,000 characters, so the reference decodes it once and the whole result
  // is compared in a single check.
  const std::string expected = reference.Decode(Bytes(page));
  // GBK has well over 20,000 characters; a converter that failed to load
  // would leave nearly all of them as "?".
  ASSERT_GT(expected.size(), 40000u);
  EXPECT_EQ(DecodeUtf8Page(Bytes(page)).str(), expected);
}

TEST(DecodeUtf8Page, EveryCharacterBeyondTheBasicPlaneIsOneQuestionMarkLikeTheStepByStepRule) {
  const reference::Utf8PageDecoder reference;
  // The tag characters (U+E0000 to U+E007F) among them: a converter that
  // skips them would lose the character instead of marking it.
  for (const std::uint32_t c : {0x10000u, 0x1F3B5u, 0xE0001u, 0xE0035u, 0xE007Fu, 0x10FFFFu}) {
    // This is the four-byte form with a leading '9', which shows that the text before the
    // character survives. For example, 0x10FFFF gives F4 8F BF BF.
    const std::string page = {
        '9', static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
        static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    SCOPED_TRACE(c);
    EXPECT_EQ(DecodeUtf8Page(Bytes(page)).str(), "9?");
    // Both decoders are held to the literal, so they cannot agree while both being wrong.
    EXPECT_EQ(reference.Decode(Bytes(page)), "9?");
  }
}

// Pages made of pieces that stress the fast paths: ASCII runs of every length
// around the 8-byte step, whole and cut characters of every length, stray and
// invalid bytes, the occasional NUL.
std::string RandomPage(std::mt19937& random) {
  static const char* const kPieces[] = {
      "a",
      "<td>",
      "0123456",
      "01234567",
      "012345678",
      "\x7E",
      "\x7F",
      "\xE4\xB8\xAD",
      "\xE6\x96\x87",
      "\xE8\x8F\xAF",
      "\xC3\xA9",
      "\xCE\xB1",
      "\xED\x95\x9C",
      "\xEF\xBF\xBD",
      "\xF0\x9F\x8E\xB5",
      "\xE4\xB8",
      "\xE4",
      "\xF0\x9F",
      "\xF0\x9F\x8E",
      "\xC3",
      "\x80",
      "\xBF",
      "\xC0\x80",
      "\xE0\x80\x80",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xF5",
      "\xFF",
      "\xE2\x82\xAC",
      "\xE3\x81\x82",
  };
  // The index range covers the whole table through std::size, so a piece added to kPieces is drawn
  // with no other change.
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 60);
  std::uniform_int_distribution<int> nul(0, 40);
  std::string page;
  const int pieces = length(random);
  for (int i = 0; i < pieces; ++i) {
    page += kPieces[piece(random)];
    // Each piece has a 1 in 41 chance of a NUL after it, so the pieces after a NUL are still
    // generated and the decoder must drop them.
    if (nul(random) == 0) page += '\0';
  }
  return page;
}

TEST(DecodeUtf8Page, AgreesWithTheStepByStepRuleOnGeneratedPages) {
  const reference::Utf8PageDecoder reference;
  // Fixed seeds make every run produce the same pages, so a failure reported by its page index can
  // be repeated. ASSERT stops at the first mismatch.
  std::mt19937 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    const std::string page = RandomPage(random);
    ASSERT_EQ(DecodeUtf8Page(Bytes(page)).str(), reference.Decode(Bytes(page))) << "page " << i;
  }
}

TEST(DecodeUtf8Page, AgreesWithTheStepByStepRuleOnRandomBytes) {
  const reference::Utf8PageDecoder reference;
  std::mt19937 random(7);
  // Bytes are drawn from 1 to 255 and never 0, so each random page of up to 24 bytes is decoded to
  // its end rather than cut at a NUL.
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> length(0, 24);
  for (int i = 0; i < 20000; ++i) {
    std::string page;
    const int n = length(random);
    for (int k = 0; k < n; ++k) page += static_cast<char>(byte(random));
    ASSERT_EQ(DecodeUtf8Page(Bytes(page)).str(), reference.Decode(Bytes(page))) << "page " << i;
  }
}

}  // namespace
}  // namespace qingyou
