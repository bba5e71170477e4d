/*
 * Checks the song catalogue: ParseCatalogue reads tab-separated id, title and singer lines and
 * throws a CatalogueError naming the line on bad input, and LoadCatalogue reads the same from a
 * file. SearchSongs and FindSong look songs up in the parsed list, and the last test holds the
 * shipped catalogue to the traits other tests and users rely on.
 */
#include "site/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qingyou::site {
namespace {

using namespace std::string_literals;

// Reduces search results to their ids so order and content compare with one EXPECT_EQ.
std::vector<int> IdsOf(const std::vector<const Song*>& songs) {
  std::vector<int> ids;
  for (const Song* song : songs) ids.push_back(song->id);
  return ids;
}

// A byte-order mark, a comment line, CRLF endings and a blank line are all skipped. Songs stay in
// file order, 2000002 before 2000001, and a trailing tab gives an empty singer.
TEST(ParseCatalogue, KeepsFileOrderAndSkipsCommentsBlanksBomAndCarriageReturns) {
  const std::vector<Song> songs = ParseCatalogue(
      "\xEF\xBB\xBF# id\ttitle\tsinger\r\n"
      "2000002\t月亮船\t童声合唱团\r\n"
      "\n"
      "2000001\tLove & Rain\t\n");
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs[0].id, 2000002);
  EXPECT_EQ(songs[0].title, "月亮船");
  EXPECT_EQ(songs[0].singer, "童声合唱团");
  EXPECT_EQ(songs[1].id, 2000001);
  EXPECT_EQ(songs[1].title, "Love & Rain");
  EXPECT_EQ(songs[1].singer, "");
}

TEST(ParseCatalogue, RejectsBadLinesNamingTheLine) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string good = "1000001\tA\tB\n";
  const Case cases[] = {
      {"TwoColumns", good + "1000002\tA\n"},
      {"FourColumns", good + "1000002\tA\tB\tC\n"},
      {"SixDigitId", good + "100002\tA\tB\n"},
      {"EightDigitId", good + "10000002\tA\tB\n"},
      {"LeadingZeroId", good + "0100002\tA\tB\n"},
      {"NonDigitId", good + "10000x2\tA\tB\n"},
      {"RepeatedId", good + "1000001\tC\tD\n"},
      {"EmptyTitle", good + "1000002\t\tB\n"},
      {"InvalidUtf8", good + "1000002\t\xE4\xB8\tB\n"},
      // A NUL would end the result page early and lose the songs after it.
      {"NulInTitle", good + "1000002\tA\0B\tC\n"s},
      {"NulInSinger", good + "1000002\tA\tB\0\n"s},
      {"EscapeInTitle", good + "1000002\tA\x1B[31m\tB\n"},
      {"DeleteInSinger", good + "1000002\tA\tB\x7F\n"},
      {"CarriageReturnInsideTitle", good + "1000002\tA\rB\tC\n"},
  };
  // Only CatalogueError is caught; any other exception escapes and fails the test.
  for (const Case& c : cases) {
    try {
      (void)ParseCatalogue(c.text);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const CatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

TEST(ParseCatalogue, ControlByteErrorNamesTheLineTheFieldAndTheByte) {
  try {
    (void)ParseCatalogue("1000001\tA\tB\n\n1000002\tT\tS\0x\n"s);
    ADD_FAILURE() << "accepted";
  } catch (const CatalogueError& e) {
    EXPECT_STREQ(e.what(), "catalogue line 3: control byte 0x00 in the singer");
  }
}

TEST(LoadCatalogue, MissingFileThrows) {
  EXPECT_THROW((void)LoadCatalogue("/nonexistent/qingyou/catalogue.tsv"), CatalogueError);
}

// Case folding covers ASCII letters only, an empty key matches every song, and results keep
// catalogue order.
TEST(SearchSongs, MatchesTitleOrSingerAsciiCaseInsensitivelyInCatalogueOrder) {
  const std::vector<Song> songs = ParseCatalogue(
      "1000001\t月亮之上\t歌手甲\n"
      "1000002\tLove Song\tSinger B\n"
      "1000003\t小月亮\tLOVEBIRDS\n"
      "1000004\t華樂\t愛琳\n"
      "1000005\tÀ la carte\tÉcole\n");
  struct Case {
    const char* key;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"月亮", {1000001, 1000003}},
      {"love", {1000002, 1000003}},
      {"LOVE SONG", {1000002}},
      {"singer b", {1000002}},
      {"愛", {1000004}},
      {"爱", {}},  // simplified and traditional forms are different characters
      {"", {1000001, 1000002, 1000003, 1000004, 1000005}},
      {"à", {}},  // only ASCII letters fold; À stays distinct from à
      {"À", {1000005}},
      {"没有", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdsOf(SearchSongs(songs, c.key)), c.ids) << "key: " << c.key;
  }
}

TEST(FindSong, FindsByNumberAndGivesNullForUnknownIds) {
  const std::vector<Song> songs = ParseCatalogue("1000001\tA\tB\n1000002\tC\tD\n");
  ASSERT_NE(FindSong(songs, 1000002), nullptr);
  EXPECT_EQ(FindSong(songs, 1000002)->title, "C");
  EXPECT_EQ(FindSong(songs, -1), nullptr);
  EXPECT_EQ(FindSong(songs, 0), nullptr);
  // 1000001 + 2^32 would equal 1000001 if cut to 32 bits, so a match here would show the id was
  // truncated.
  EXPECT_EQ(FindSong(songs, 1000001LL + (1LL << 32)), nullptr);  // no truncation to int
}

// The end-to-end tests and a user at the keyboard rely on the shipped songs
// having these traits: a long result list, shared words, traditional
// characters and titles that need escaping.
TEST(ShippedCatalogue, LoadsAndHasTheSongsTheSearchesNeed) {
  // Between 35 and 50 songs, at least 12 matching "爱", three "月亮" and two "love", traditional
  // characters present, and each HTML-special character somewhere in a title.
  const std::vector<Song> songs = LoadCatalogue(QINGYOU_SHIPPED_CATALOGUE);
  EXPECT_GE(songs.size(), 35u);
  EXPECT_LE(songs.size(), 50u);
  EXPECT_GE(SearchSongs(songs, "爱").size(), 12u);
  EXPECT_GE(SearchSongs(songs, "月亮").size(), 3u);
  EXPECT_GE(SearchSongs(songs, "love").size(), 2u);
  for (const char* traditional : {"華", "樂", "愛"}) {
    EXPECT_FALSE(SearchSongs(songs, traditional).empty()) << traditional;
  }
  for (const char* special : {"&", "\"", "<", ">", "'"}) {
    EXPECT_TRUE(std::any_of(songs.begin(), songs.end(), [special](const Song& s) {
      return s.title.find(special) != std::string::npos;
    })) << special;
  }
}

}  // namespace
}  // namespace qingyou::site
