/*
 * Tests CutTitle, which bounds a GBK title to kLongestTitle characters and, when a title is
 * longer, keeps kLongestTitle - 1 characters followed by kTitleCutMark. Characters are stepped as
 * the text operations step them: a byte at or above 0x80 starts a two-byte character, and any
 * other byte stands alone. Each case is checked against a fixed expectation and against
 * reference::CutTitle. The last test runs a page through CollectBetween and ComposeResultLines and
 * shows that a result line holds the title with its references decoded and then cut.
 */
#include "search/cuttitle.h"

#include <gtest/gtest.h>

#include <string>

#include "search/collectbetween.h"
#include "search/markers.h"
#include "search/resultlines.h"
#include "tests/reference/cuttitle.h"
#include "text/codepage.h"
#include "text/textops.h"

namespace qingyou {
namespace {

// kLongestTitle as a size_t, so that it can be added to and compared with byte counts and repeat
// counts without mixing signed and unsigned values.
constexpr std::size_t kLongest = static_cast<std::size_t>(kLongestTitle);

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Characters as the text operations step them.
std::size_t Characters(std::string_view bytes) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < bytes.size(); ++n) {
    // A lead byte at the very end still counts as one character even though its trail byte is
    // missing; at then passes the size, which ends the loop. For example, "a\x81" moves at from 0
    // to 1 and then to 3, giving n = 2.
    at += static_cast<unsigned char>(bytes[at]) >= 0x80 ? 2 : 1;
  }
  return n;
}

TEST(CutTitle, TheMarkIsGbkEllipsis) {
  EXPECT_EQ(Text(kTitleCutMark), Utf8ToGbk("…"));
}

TEST(CutTitle, KeepsEveryTitleUpToTheBoundAndCutsLongerOnesOnACharacterBoundary) {
  const std::string han = Utf8ToGbk("晴").str();  // two bytes
  const std::string mark = kTitleCutMark;
  // The mark takes the place of one character, so a cut keeps kLongest - 1 characters. In the
  // megabytes case each han + "x" pair is two characters; with kLongest = 10, 4 pairs give 8
  // characters, one more han gives 9, and the mark brings the total to 10.
  const struct {
    const char* name;
    std::string title;
    std::string cut;
  } cases[] = {
      {"empty", "", ""},
      {"ordinary", Utf8ToGbk("晴天（翻唱） Tom & Jerry").str(),
       Utf8ToGbk("晴天（翻唱） Tom & Jerry").str()},
      {"ASCII at the bound", Repeat("a", kLongest), Repeat("a", kLongest)},
      {"ASCII one over", Repeat("a", kLongest + 1), Repeat("a", kLongest - 1) + mark},
      {"two-byte characters at the bound", Repeat(han, kLongest), Repeat(han, kLongest)},
      {"two-byte characters one over", Repeat(han, kLongest + 1), Repeat(han, kLongest - 1) + mark},
      // Byte kLongest - 1 is the second byte of a character: counting bytes
      // would cut there and leave half a character before the mark.
      {"a two-byte character across the byte bound", "a" + Repeat(han, kLongest),
       "a" + Repeat(han, kLongest - 2) + mark},
      {"a two-byte character right after the kept ones", Repeat("a", kLongest - 1) + han + "b",
       Repeat("a", kLongest - 1) + mark},
      {"a lead byte at the end counts as a character", Repeat("a", kLongest - 1) + "\x81",
       Repeat("a", kLongest - 1) + "\x81"},
      {"and is cut like one", Repeat("a", kLongest) + "\x81", Repeat("a", kLongest - 1) + mark},
      {"megabytes", Repeat(han + "x", 1'000'000),
       Repeat(han + "x", (kLongest - 1) / 2) + (kLongest % 2 == 0 ? han : "") + mark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Text cut = CutTitle(Text::FromBytes(c.title));
    EXPECT_EQ(cut.str(), c.cut);
    EXPECT_EQ(cut.str(), reference::CutTitle(c.title, kLongestTitle));
    // This holds only because Characters counts the mark as at most one character, so that the
    // kept characters plus the mark meet the bound exactly.
    EXPECT_LE(Characters(cut.view()), kLongest);
    // Nothing above the bound is kept whole, and nothing below it is touched.
    EXPECT_EQ(cut.str() == c.title, Characters(c.title) <= kLongest);
  }
}

// Every line carries the cut title, in its display and its title alike; an
// ordinary title beside it keeps every byte.
TEST(CutTitle, ResultLinesCarryTheCutTitle) {
  const SongSite site{Text("http://songs.test")};
  const Text start = SongLinkStart(site);
  const std::string han = Utf8ToGbk("稻").str();
  // Each repeat pairs a two-byte character with a reference, so the raw title is about 1.4 MB
  // before decoding and 600,000 bytes after it.
  const Text huge = Text::FromBytes(Repeat(han + "&amp;", 200'000));
  const Text ordinary = Utf8ToGbk("月亮代表我的心 &amp; 晴天");
  const Text page = TextConcat(start, "11", SongLinkEnd(), huge, TitleEnd(), start, "12",
                               SongLinkEnd(), ordinary, TitleEnd());
  TextArray ids;
  CollectBetween(page, start, SongLinkEnd(), ids);
  const std::vector<ResultLine> lines =
      ComposeResultLines(page, ids, start, SongLinkEnd(), TitleEnd());
  ASSERT_EQ(lines.size(), 2u);
  // The expectation is cut from the decoded form, each "&amp;" already turned into "&", which
  // shows that references are decoded before the title is cut.
  const std::string cut = reference::CutTitle(Repeat(han + "&", 200'000), kLongestTitle);
  EXPECT_EQ(lines[0].title.str(), cut);
  // The display is numbered by the line's position, starting at 1, while value holds the id 11
  // that was collected between the link markers.
  EXPECT_EQ(lines[0].display.str(), "1     " + cut);
  EXPECT_EQ(lines[0].value, 11);
  EXPECT_EQ(lines[1].title, Utf8ToGbk("月亮代表我的心 & 晴天"));
  EXPECT_EQ(lines[1].display, TextConcat(Text("2     "), Utf8ToGbk("月亮代表我的心 & 晴天")));
}

}  // namespace
}  // namespace qingyou
