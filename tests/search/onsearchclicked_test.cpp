/*
 * Runs OnSearchClicked end to end against SearchPageServer, a loopback site whose /sfc.aspx
 * answers with the status and UTF-8 page set for each case, its links pointing back at the site.
 * Each search starts from a list that already holds lines and a selection. The tests check that
 * the lines added (value, and display converted from GBK to UTF-8) replace the old ones and that
 * the selection becomes -1. Others check the request target sent for a keyword, and what failed
 * fetches, unencodable keywords and refused lines leave in the list.
 */
#include "search/onsearchclicked.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "search/vectorresultlist.h"
#include "tests/support/escaped.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/refusedport.h"
#include "tests/support/resultpage.h"
#include "tests/support/scopedenv.h"
#include "text/codepage.h"
#include "text/textops.h"

namespace qingyou {
namespace {

using testing::ResultPage;

constexpr char kOriginPlaceholder[] = "@ORIGIN@";

// Searching resumes after the inserted text, so a replacement that itself contains `from` is not
// scanned again.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Binary mode keeps the bytes of the test data unchanged; a file that cannot be opened throws.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The search page of a song site on the loopback server: answers /sfc.aspx
// with the page set last (its links pointing back at this site).
class SearchPageServer {
 public:
  SearchPageServer() {
    // The handler runs on the server's thread while Serve runs on the test's, so both take mutex_.
    // The origin is substituted at answer time.
    server_.Handle("/sfc.aspx", [this](const httplib::Request&, httplib::Response& response) {
      const std::lock_guard lock(mutex_);
      response.status = status_;
      response.set_content(ReplaceAll(body_, kOriginPlaceholder, Origin()),
                           "text/html; charset=utf-8");
    });
    // A failed start throws, so no test runs without a server behind it.
    if (!server_.Start()) throw std::runtime_error("no loopback server on 127.0.0.1");
  }

  [[nodiscard]] std::string Origin() const { return server_.Origin(); }
  [[nodiscard]] SongSite Site() const { return SongSite{Text::FromBytes(Origin())}; }

  // `utf8Body` may hold @ORIGIN@ where the site's own address belongs.
  void Serve(int status, std::string utf8Body) {
    const std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(utf8Body);
  }
  // Every request target the search page saw, in order.
  [[nodiscard]] std::vector<std::string> Targets() const { return server_.Targets("/sfc.aspx"); }

 private:
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  // Last: it stops answering before the page it serves goes.
  testing::LoopbackServer server_;
};

struct Line {
  int value;
  std::string display;  // UTF-8
  friend bool operator==(const Line&, const Line&) = default;
};

// Displays come back in GBK; converting them to UTF-8 lets them compare with the UTF-8 literals of
// the cases.
std::vector<Line> LinesOf(const VectorResultList& list) {
  std::vector<Line> lines;
  for (const VectorResultList::Item& item : list.items()) {
    lines.push_back({item.value, GbkToUtf8(item.display)});
  }
  return lines;
}

// One entry per line, value then display in brackets, for failure messages.
std::string Show(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines)
    out += "  " + std::to_string(line.value) + " [" + line.display + "]\n";
  return out;
}

// A list that still shows the last search and has a line selected, so that
// both the clearing and the current line after a search are seen.
VectorResultList ListFromEarlierSearch() {
  VectorResultList list;
  list.AddItem("1     stale", 1, "stale");
  list.AddItem("2     stale", 2, "stale");
  list.SetCurrentIndex(1);
  return list;
}

std::string SongLink(const std::string& id, const std::string& title) {
  return testing::SongRow(kOriginPlaceholder, id, title);
}

class OnSearchClickedTest : public ::testing::Test {
 protected:
  // A proxy set on the machine running the tests would stand between the
  // search and the loopback site.
  qingyou::testing::ProxylessEnvironment proxyless_;
  SearchPageServer server_;
};

struct PageCase {
  const char* name;
  int status;
  std::string body;
  std::vector<Line> expected;
};

TEST_F(OnSearchClickedTest, ListsOneLinePerSongLinkOfThePage) {
  std::string tenAndBeyond;
  std::vector<Line> tenAndBeyondLines;
  for (int i = 1; i <= 12; ++i) {
    // Ids 901 to 912. The expected display is the line number, five spaces and the title, even
    // once the number has two digits.
    tenAndBeyond += SongLink(std::to_string(900 + i), "歌" + std::to_string(i));
    tenAndBeyondLines.push_back({900 + i, std::to_string(i) + "     歌" + std::to_string(i)});
  }
  // A repeated id takes the title of its first link, a title cut off before its closing quote
  // gives an empty display, and ids convert as a text-to-int conversion does, so "2147483648"
  // wraps to the lowest int.
  const PageCase cases[] = {
      {"EmptyResultPageLeavesListEmpty",
       200,
       ResultPage("<tr><td class=\"ser_tip\">没有找到相关歌曲</td></tr>"),
       {}},
      {"NotFoundPageStillListsTheLinksInItsBody",
       404,
       ResultPage(SongLink("4242", "找不到也有歌")),
       {{4242, "1     找不到也有歌"}}},
      {"RepeatedIdGetsItsOwnNumberAndTheTitleOfItsFirstLink",
       200,
       ResultPage(SongLink("77", "第一") + SongLink("78", "第二") + SongLink("77", "第三")),
       {{77, "1     第一"}, {78, "2     第二"}, {77, "3     第一"}}},
      {"TitleWithoutItsEndMarkerIsEmptyButTheLineStays",
       200,
       ResultPage(SongLink("5", "五") +
                  "<tr><td class=\"ser_list_name\"><a href=\"@ORIGIN@/6.html\" title=\"断了"),
       {{5, "1     五"}, {6, "2     "}}},
      // GBK's one-byte euro sign (0x80) would swallow the byte after it as
      // half of a character: here the first byte of the song's link.
      {"EuroSignRightBeforeASongLinkLosesNoSong",
       200,
       ResultPage("<tr><td>价格 €" + SongLink("31", "欧元之后").substr(4)),
       {{31, "1     欧元之后"}}},
      // ... and here the quote that ends the title.
      {"TitleEndingInAEuroSignEndsAtItsQuote",
       200,
       ResultPage(SongLink("32", "十€") + SongLink("33", "下一首")),
       {{32, "1     十?"}, {33, "2     下一首"}}},
      {"NumbersWidenFromTenWhileTheSeparatorStaysFiveSpaces", 200, ResultPage(tenAndBeyond),
       tenAndBeyondLines},
      // 0123 and 123 share a value but are different ids with their own titles.
      {"IdsConvertAsTextToIntDoes",
       200,
       ResultPage(SongLink("0123", "前导零") + SongLink("12ab", "尾随字母") +
                  SongLink("ab12", "开头字母") + SongLink("2147483648", "溢出") +
                  SongLink("123", "无前导零")),
       {{123, "1     前导零"},
        {12, "2     尾随字母"},
        {0, "3     开头字母"},
        {-2147483647 - 1, "4     溢出"},
        {123, "5     无前导零"}}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Serve(c.status, c.body);
    // A fresh stale list for each case, so every case shows both the clearing and the reset
    // selection.
    VectorResultList list = ListFromEarlierSearch();
    OnSearchClicked("song", list, server_.Site());
    const std::vector<Line> lines = LinesOf(list);
    EXPECT_EQ(lines, c.expected) << "got:\n" << Show(lines) << "want:\n" << Show(c.expected);
    EXPECT_EQ(list.CurrentIndex(), -1);
  }
}

TEST_F(OnSearchClickedTest, FullResultPageGivesItsExpectedLines) {
  // QINGYOU_RESULTS_TEST_DATA names the directory that holds the page and its expected lines.
  const std::string data = QINGYOU_RESULTS_TEST_DATA;
  server_.Serve(200, ReadFile(data + "/results_page.html"));
  std::vector<Line> expected;
  std::istringstream file(ReadFile(data + "/results_page.expected"));
  // Each row of the expected file is value, tab, display; a row without a tab fails the test.
  for (std::string row; std::getline(file, row);) {
    const std::size_t tab = row.find('\t');
    ASSERT_NE(tab, std::string::npos) << row;
    expected.push_back({std::stoi(row.substr(0, tab)), row.substr(tab + 1)});
  }
  // Twenty rows guard against a truncated expected file.
  ASSERT_EQ(expected.size(), 20u);

  VectorResultList list = ListFromEarlierSearch();
  OnSearchClicked(Utf8ToGbk("晴天"), list, server_.Site());
  const std::vector<Line> lines = LinesOf(list);
  EXPECT_EQ(lines, expected) << "got:\n" << Show(lines);
  EXPECT_EQ(list.CurrentIndex(), -1);
}

struct KeywordCase {
  const char* name;
  Text keyword;
  std::string target;
};

TEST_F(OnSearchClickedTest, RequestCarriesTheEncodedKeywordAsTypedAndKind1) {
  server_.Serve(200, ResultPage(SongLink("1", "一")));
  // Every byte of the keyword is escaped, ASCII letters and spaces included, spaces are kept at
  // both ends, and an empty keyword still sends "key=" with nothing after it.
  const KeywordCase cases[] = {
      {"Chinese", Utf8ToGbk("晴天"), "/sfc.aspx?key=%E6%99%B4%E5%A4%A9&kind=1"},
      {"SpacesAreNotTrimmed", " a ", "/sfc.aspx?key=%20%61%20&kind=1"},
      {"EmptyBoxStillSearches", "", "/sfc.aspx?key=&kind=1"},
  };
  for (const KeywordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The server is shared across cases, so exactly one new target per search is checked against
    // the count taken before it.
    const std::size_t before = server_.Targets().size();
    VectorResultList list = ListFromEarlierSearch();
    OnSearchClicked(c.keyword, list, server_.Site());
    const std::vector<std::string> targets = server_.Targets();
    ASSERT_EQ(targets.size(), before + 1);
    EXPECT_EQ(targets.back(), c.target);
    EXPECT_EQ(LinesOf(list), (std::vector<Line>{{1, "1     一"}}));
  }
}

TEST_F(OnSearchClickedTest, KeywordThatCannotBeEncodedSendsNoRequestAndLeavesListEmpty) {
  server_.Serve(200, ResultPage(SongLink("1", "与关键词无关的歌")));
  const Text keywords[] = {"abc\x81", "\xFF\xFE"};
  for (const Text& keyword : keywords) {
    SCOPED_TRACE(testing::Escaped(keyword.view()));
    VectorResultList list = ListFromEarlierSearch();
    OnSearchClicked(keyword, list, server_.Site());
    EXPECT_TRUE(list.items().empty()) << Show(LinesOf(list));
    EXPECT_EQ(list.CurrentIndex(), -1);
  }
  // No target at all across both keywords: the search stops before fetching.
  EXPECT_TRUE(server_.Targets().empty());
}

// A plain TEST without the fixture, so it sets up ProxylessEnvironment itself and uses no
// SearchPageServer.
TEST(OnSearchClicked, FailedFetchLeavesListEmpty) {
  // Through a proxy the fetch would fail at the proxy instead of the port.
  const qingyou::testing::ProxylessEnvironment proxyless;
  const testing::RefusedPort refusing;
  VectorResultList list = ListFromEarlierSearch();
  OnSearchClicked("song", list,
                  SongSite{Text::FromBytes("http://127.0.0.1:" + std::to_string(refusing.port()))});
  EXPECT_TRUE(list.items().empty()) << Show(LinesOf(list));
  EXPECT_EQ(list.CurrentIndex(), -1);
}

// Refuses its second line, as a list control out of room would.
class ListRefusingSecondLine : public VectorResultList {
 public:
  int AddItem(const Text& display, int value, const Text& title) override {
    // offered_ counts every call, refused ones included, so only the second offer returns -1.
    if (++offered_ == 2) return -1;
    return VectorResultList::AddItem(display, value, title);
  }

 private:
  int offered_ = 0;
};

TEST_F(OnSearchClickedTest, RefusedLineIsMissingAndLaterLinesKeepTheirNumbers) {
  server_.Serve(200, ResultPage(SongLink("1", "一") + SongLink("2", "二") + SongLink("3", "三")));
  ListRefusingSecondLine list;
  OnSearchClicked("song", list, server_.Site());
  // The third song keeps number 3 though the second was refused, so numbering follows the link's
  // position on the page, not the count of lines added.
  EXPECT_EQ(LinesOf(list), (std::vector<Line>{{1, "1     一"}, {3, "3     三"}}));
}

}  // namespace
}  // namespace qingyou
