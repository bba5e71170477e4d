/*
 * Checks StateOf, which turns the page's media report into a SongState, and NeighbourLine, which
 * steps from the current line within a list and gives -1 past either end.
 */
#include "playback/songstate.h"

#include <gtest/gtest.h>

#include <limits>

namespace qingyou {
namespace {

// Each PageMedia is count, playing, duration in seconds and audible. Sound with no element counts
// as playing, 2.5 s becomes 2500000 microseconds, and negative or infinite lengths give 0.
TEST(StateOf, ElementsDecideAndSoundAloneIsPlayingWithNothingToPause) {
  using S = SongState::Status;
  const struct {
    const char* name;
    PageMedia media;
    SongState state;
  } cases[] = {
      {"nothing known", {}, {}},
      {"paused element", {1, false, 0, false}, {S::Paused, 0, true, true}},
      {"playing element", {2, true, 0, true}, {S::Playing, 0, true, true}},
      {"sound without elements", {0, false, 0, true}, {S::Playing, 0, false, false}},
      {"length in microseconds", {1, true, 2.5, false}, {S::Playing, 2500000, true, true}},
      {"no length below zero", {1, true, -1, false}, {S::Playing, 0, true, true}},
      {"no length for infinity",
       {1, true, std::numeric_limits<double>::infinity(), false},
       {S::Playing, 0, true, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StateOf(c.media), c.state) << c.name;
  }
}

// From no current line (-1) a step forward gives 0, and INT_MAX plus one also gives -1.
TEST(NeighbourLine, StaysInsideTheListAndTheFirstComesNextWhenNothingIsCurrent) {
  const struct {
    int current, count, offset, line;
  } cases[] = {
      {0, 3, 1, 1},    {1, 3, -1, 0},  {2, 3, 1, -1}, {0, 3, -1, -1},         {-1, 3, 1, 0},
      {-1, 3, -1, -1}, {-1, 0, 1, -1}, {0, 1, 1, -1}, {2147483647, 5, 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NeighbourLine(c.current, c.count, c.offset), c.line)
        << c.current << " " << c.count << " " << c.offset;
  }
}

}  // namespace
}  // namespace qingyou
