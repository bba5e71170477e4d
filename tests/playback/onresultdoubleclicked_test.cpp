/*
 * Checks the double-click handler on the result list. The handler reads the current line's value
 * and title from a ResultList, builds a PlayRequest whose address sits under the given SongSite,
 * and passes it to PlayerWindows::Play. FakeList and FakeWindows play both sides, and the latter
 * turns each request into one string so a whole call sequence compares in one EXPECT_EQ. The cases
 * cover both display modes, no current line, a window that cannot be made, and who owns the site's
 * port.
 */
#include "playback/onresultdoubleclicked.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "playback/displaymode.h"
#include "tests/support/uidlistener.h"
#include "text/codepage.h"

namespace qingyou {
namespace {

// The result list reduced to what the handler reads; line i is titled "title<i>".
class FakeList : public ResultList {
 public:
  // current is returned unchanged, so -1 models a list with nothing selected, whatever values
  // holds.
  FakeList(std::vector<int> values, int current) : values_(std::move(values)), current_(current) {}
  void ClearItems() override { values_.clear(); }
  int AddItem(const Text& /*display*/, int value, const Text& /*title*/) override {
    values_.push_back(value);
    return static_cast<int>(values_.size()) - 1;
  }
  // Out-of-range indexes, -1 included, give -1 without touching the vector.
  int GetItemValue(int index) const override {
    return index < 0 || index >= static_cast<int>(values_.size())
               ? -1
               : values_[static_cast<std::size_t>(index)];
  }
  Text ItemTitle(int index) const override {
    return index < 0 || index >= static_cast<int>(values_.size())
               ? Text()
               : Text::FromBytes("title" + std::to_string(index));
  }
  int CurrentIndex() const override { return current_; }

 private:
  std::vector<int> values_;
  int current_;
};

// Records every request, in order, as the player would see it.
class FakeWindows : public PlayerWindows {
 public:
  // Set it to false to make Play fail without recording anything, as when a window cannot be
  // created.
  bool canCreate = true;
  std::vector<std::string> calls;

  bool Play(const PlayRequest& request) override {
    if (!canCreate) return false;
    calls.push_back(std::string("play ") + Name(request.mode) + " line " +
                    std::to_string(request.line) + " song " + std::to_string(request.songId) + " " +
                    request.address.str() + " " + request.title.str());
    return true;
  }

 private:
  static const char* Name(DisplayMode mode) {
    return mode == DisplayMode::Windowed ? "windowed" : "floating";
  }
};

class OnResultDoubleClickedTest : public ::testing::Test {
 protected:
  // The first test's expected addresses begin with this origin followed by the player path.
  const SongSite site{"http://127.0.0.1:9"};
};

TEST_F(OnResultDoubleClickedTest,
       PlaysTheCurrentLinesSongInTheWindowOfTheModeAndReturnsWhatItPlayed) {
  struct Case {
    const char* name;
    DisplayMode mode;
    std::vector<int> values;
    int current;
    std::vector<std::string> calls;
  };
  // Each expected address is this prefix plus the decimal song id, so value 91 gives an address
  // ending songid=91.
  const std::string player = "http://127.0.0.1:9/player.swf?songtype=fc&songid=";
  // The negative case writes INT_MIN as -2147483647 - 1 because the literal 2147483648 does not
  // fit in int. It checks that the id is printed with its sign in both the song field and the
  // address.
  const Case cases[] = {
      {"windowed",
       DisplayMode::Windowed,
       {2345678, 91},
       0,
       {"play windowed line 0 song 2345678 " + player + "2345678 title0"}},
      {"floating",
       DisplayMode::Floating,
       {2345678, 91},
       1,
       {"play floating line 1 song 91 " + player + "91 title1"}},
      {"negative value keeps its sign",
       DisplayMode::Windowed,
       {-2147483647 - 1},
       0,
       {"play windowed line 0 song -2147483648 " + player + "-2147483648 title0"}},
      {"zero value",
       DisplayMode::Windowed,
       {0},
       0,
       {"play windowed line 0 song 0 " + player + "0 title0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeList list(c.values, c.current);
    FakeWindows windows;
    const std::optional<PlayRequest> played = OnResultDoubleClicked(list, c.mode, windows, site);
    EXPECT_EQ(windows.calls, c.calls);
    ASSERT_TRUE(played.has_value());
    EXPECT_EQ(played->mode, c.mode);
    EXPECT_EQ(played->line, c.current);
    EXPECT_EQ(played->songId, c.values[static_cast<std::size_t>(c.current)]);
    EXPECT_EQ(played->address.str(), player + std::to_string(played->songId));
    EXPECT_EQ(played->title.str(), "title" + std::to_string(c.current));
  }
}

TEST_F(OnResultDoubleClickedTest, NoCurrentLineOpensNothingAndRequestsNothing) {
  // An empty list and a filled list with nothing selected both report CurrentIndex -1.
  FakeList empty({}, -1);
  FakeList unselected({1234567}, -1);
  for (FakeList* list : {&empty, &unselected}) {
    FakeWindows windows;
    EXPECT_FALSE(OnResultDoubleClicked(*list, DisplayMode::Windowed, windows, site).has_value());
    EXPECT_TRUE(windows.calls.empty());
  }
}

TEST_F(OnResultDoubleClickedTest, WindowThatCannotBeCreatedIsFatalRuntimeError) {
  FakeList list({1234567}, 0);
  FakeWindows windows;
  // A refused Play ends the process with status 255 and does not return. EXPECT_EXIT runs the call
  // in a child process and matches its standard error.
  windows.canCreate = false;
  // The default reporter prints the message as UTF-8 on standard error.
  EXPECT_EXIT(OnResultDoubleClicked(list, DisplayMode::Windowed, windows, site),
              ::testing::ExitedWithCode(255), "运行时出错!\r\n\r\n错误信息：指定窗口尚未载入\r\n");
}

// The site's address answered by the user's own program is used; answered by
// another user's (the site went away and someone else took the port), the
// strip is never pointed at it: the program ends with the refusal.
TEST(OnResultDoubleClickedPeer, OnlyTheUsersOwnSiteGetsTheStrip) {
  {
    // This listener runs as this process's own uid, so the handler accepts the site and plays
    // exactly once.
    testing::UidListener own;
    ASSERT_GT(own.Port(), 0);
    const SongSite site{Text::FromBytes("http://127.0.0.1:" + std::to_string(own.Port()))};
    FakeList list({1234567}, 0);
    FakeWindows windows;
    OnResultDoubleClicked(list, DisplayMode::Windowed, windows, site);
    EXPECT_EQ(windows.calls.size(), 1u);
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another uid";
  // This listener is owned by uid 47012, and the handler's exit message must name that uid.
  testing::UidListener other(47012);
  ASSERT_GT(other.Port(), 0);
  const SongSite site{Text::FromBytes("http://127.0.0.1:" + std::to_string(other.Port()))};
  FakeList list({1234567}, 0);
  FakeWindows windows;
  EXPECT_EXIT(OnResultDoubleClicked(list, DisplayMode::Windowed, windows, site),
              ::testing::ExitedWithCode(255), "uid 47012");
}

}  // namespace
}  // namespace qingyou
