#include "site/pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/catalogue.h"
#include "site/htmlescape.h"

namespace qingyou::site {
namespace {

using namespace std::string_literals;

// Songs that never came through the catalogue parser still must not put a
// NUL or another control byte into a page: a reader that stops at NUL would
// lose every song after it.
TEST(ResultPage, WritesNoControlByteAndKeepsEverySongAfterOne) {
  const std::vector<Song> songs = {
      {1000001, "A\0B"s, "S\0"s},
      {1000002, "C\x01\x1F\x7F"s, "\tT\r\n"s},
      {1000003, "Last", "S"},
  };
  const std::vector<const Song*> listed = {&songs[0], &songs[1], &songs[2]};
  const std::string page = ResultPage(listed, "k\0ey\x1B"s, "http://127.0.0.1:1/");
  for (char c : page) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE((byte < 0x20 && c != '\n') || byte == 0x7F) << "byte " << int{byte};
  }
  for (const char* link : {"1000001.html\" title=\"A B\"", "1000002.html\" title=\"C   \"",
                           "1000003.html\" title=\"Last\""}) {
    EXPECT_NE(page.find(link), std::string::npos) << link;
  }
}

TEST(EscapeHtml, EscapesMarkupAndTurnsControlBytesIntoSpaces) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"a&b\"c<d>e'f", "a&amp;b&quot;c&lt;d&gt;e&#39;f"},
      {"\0\x01\t\n\r\x1F\x7F"s, "       "},
      {"月 ~\x80", "月 ~\x80"},  // UTF-8 and other high bytes pass
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace qingyou::site
