#include "search/characterreferences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/reference/characterreferences.h"
#include "tests/support/escaped.h"
#include "text/codepage.h"

namespace qingyou {
namespace {

struct ReferenceCase {
  const char* name;
  std::string title;     // UTF-8; converted to GBK, as titles are
  std::string expected;  // UTF-8
};

TEST(DecodeCharacterReferences, TitlesShowTheCharactersTheirReferencesStandFor) {
  const ReferenceCase cases[] = {
      {"ampersand in a title", "我们的爱 &amp; 梦想", "我们的爱 & 梦想"},
      {"the five named references", "&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"decimal", "it&#39;s", "it's"},
      {"decimal Chinese", "&#38738;柚", "青柚"},
      {"hexadecimal lower and upper x", "&#x9752;&#X67DA;", "青柚"},
      {"hexadecimal digits in either case", "&#x9a;&#x9A;|&#x4e2d;&#x4E2D;", "??|中中"},
      {"leading zeros", "&#0065;&#x0041;", "AA"},
      {"character GBK lacks", "笑&#x1F600;", "笑?"},
      {"euro sign, whose GBK byte would swallow the next", "&#8364;5", "?5"},
      {"NUL", "a&#0;b", "a?b"},
      {"control character", "a&#10;b&#x7F;c", "a?b?c"},
      {"surrogate", "&#xD800;", "?"},
      {"beyond U+10FFFF", "&#x110000;&#99999999999999999999;", "??"},
      // 2^32 + 60 and 2^64 + 60: a count that wraps would read them as '<'.
      {"wrapping past 2^32 onto a character", "&#4294967356;&#x10000003C;", "??"},
      {"wrapping past 2^64 onto a character", "&#18446744073709551676;&#x1000000000000003C;", "??"},
      {"reference at the very end", "end&amp;", "end&"},
      {"decoded text is not decoded again", "&amp;amp; &#38;lt;", "&amp; &lt;"},
      {"no semicolon", "Tom &amp Jerry &#39 &", "Tom &amp Jerry &#39 &"},
      {"unknown or upper-case name", "&nbsp; &AMP; &copy;", "&nbsp; &AMP; &copy;"},
      {"no digits", "&#; &#x; &#xg;", "&#; &#x; &#xg;"},
      {"digit run broken", "&#12a; &#x1g;", "&#12a; &#x1g;"},
      {"space inside", "& amp; &# 39;", "& amp; &# 39;"},
      {"ampersand before a reference", "&&amp;", "&&"},
      {"between Chinese characters", "中&lt;文&gt;", "中<文>"},
      {"no references", "月亮代表我的心", "月亮代表我的心"},
      {"empty", "", ""},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Text title = Utf8ToGbk(c.title);
    ASSERT_EQ(title.empty(), c.title.empty()) << "no GBK form for the test title";
    const Text decoded = DecodeCharacterReferences(title);
    EXPECT_EQ(GbkToUtf8(decoded), c.expected) << testing::Escaped(decoded.view());
  }
}

// Numbers around the places where a 32-bit or 64-bit count wraps, written
// every way a reference may be, decode as the plain rule has them.
TEST(DecodeCharacterReferences, NumbersThatWrapACountDecodeAsThePlainRuleHasThem) {
  const std::uint64_t characters[] = {0x3C, 0x41, 0xA9, 0x9752, 0x10FFFF, 0x110000, 0xD800, 0};
  const std::uint64_t wraps[] = {0, 1, 2, 16, 0x7FFFFFFF, 0xFFFFFFFF};
  for (const std::uint64_t character : characters) {
    for (const std::uint64_t wrap : wraps) {
      const std::uint64_t value = wrap << 32 | character;
      char hex[32];
      char upperHex[32];
      std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(value));
      std::snprintf(upperHex, sizeof upperHex, "%llX", static_cast<unsigned long long>(value));
      for (const std::string& reference :
           {"&#" + std::to_string(value) + ";", "&#000" + std::to_string(value) + ";",
            "&#x" + std::string(hex) + ";", "&#X00" + std::string(upperHex) + ";"}) {
        const std::string title = "a" + reference + "b";
        SCOPED_TRACE(title);
        EXPECT_EQ(DecodeCharacterReferences(Text::FromBytes(title)).view(),
                  reference::DecodeCharacterReferences(title));
      }
    }
  }
}

// GBK trail bytes reach down to 0x40, but never to '&' or ';': a reference
// right after a two-byte character is still found, and a trail byte that is
// an ASCII letter never starts or ends one.
TEST(DecodeCharacterReferences, StepsOverTwoByteCharacters) {
  // 0x81 0x40 is a GBK character whose trail byte is '@'; 0xC8 0x41 ends in 'A'.
  const Text title = Text::FromBytes("\x81\x40&amp;\xC8\x41mp;&amp;");
  EXPECT_EQ(DecodeCharacterReferences(title).view(), "\x81\x40&\xC8\x41mp;&");
  // A lone lead byte at the end stays.
  EXPECT_EQ(DecodeCharacterReferences(Text::FromBytes("&lt;\xD6")).view(), "<\xD6");
}

}  // namespace
}  // namespace qingyou
