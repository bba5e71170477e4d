#include "player/warmup.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <vector>

#include "tests/support/waituntil.h"
#include "ui/shellwindow.h"

namespace qingyou {
namespace {

constexpr int kLimitMs = 10000;

// The warm-up on stand-ins: an engine that takes a few steps, windows that
// say which player they are.
class WarmUpTest : public ::testing::Test {
 protected:
  std::unique_ptr<WarmUp> Make(bool spareWindow = true,
                               int spareLifetimeMs = WarmUp::kSpareLifetimeMs) {
    WarmUp::Parts parts;
    parts.warmStep = [this] {
      ++steps;
      return steps % kStepsPerWarmUp != 0;
    };
    parts.makeWindow = [this](WindowId id) -> ShellWindow* {
      auto* window = new ShellWindow(QSize(100, 50), Qt::Window);
      made.push_back({id, window});
      return window;
    };
    parts.nextWindow = [this] { return next; };
    parts.wanted = [this] {
      ++askedWanted;
      return wanted;
    };
    return std::make_unique<WarmUp>(std::move(parts), spareWindow, spareLifetimeMs);
  }

  struct Made {
    WindowId id;
    QPointer<ShellWindow> window;
  };
  static constexpr int kStepsPerWarmUp = 3;
  int steps = 0;
  std::vector<Made> made;
  WindowId next = WindowId::Player;
  bool wanted = true;
  int askedWanted = 0;
};

TEST_F(WarmUpTest, StepsTheEngineThenMakesTheNextPlayerOffTheScreenAndHandsItOver) {
  auto warmUp = Make();
  warmUp->After(0);
  ASSERT_TRUE(testing::WaitUntil([&] { return warmUp->Spare() != nullptr; }, kLimitMs));
  EXPECT_EQ(steps, kStepsPerWarmUp);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].id, WindowId::Player);
  ShellWindow* spare = warmUp->Spare();
  EXPECT_TRUE(spare->testAttribute(Qt::WA_DontShowOnScreen));

  EXPECT_EQ(warmUp->Take(WindowId::FloatingPlayer), nullptr) << "a spare of the other kind";
  ShellWindow* taken = warmUp->Take(WindowId::Player);
  EXPECT_EQ(taken, spare);
  EXPECT_FALSE(taken->testAttribute(Qt::WA_DontShowOnScreen));
  EXPECT_FALSE(taken->isVisible());
  EXPECT_EQ(warmUp->Spare(), nullptr);
  EXPECT_EQ(warmUp->Take(WindowId::Player), nullptr) << "handed over twice";
  // Taken, it is the caller's.
  warmUp.reset();
  EXPECT_FALSE(made[0].window.isNull());
  delete taken;
}

// A spare nobody takes goes after its lifetime, and the next warm-up makes
// another; one taken in time is the caller's, whatever the time.
TEST_F(WarmUpTest, ASpareNobodyTakesGoesAfterItsLifetimeAndTheNextWarmUpMakesAnother) {
  constexpr int kLifetimeMs = 300;
  auto warmUp = Make(true, kLifetimeMs);
  warmUp->After(0);
  ASSERT_TRUE(testing::WaitUntil([&] { return warmUp->Spare() != nullptr; }, kLimitMs));
  ASSERT_TRUE(testing::WaitUntil([&] { return made[0].window.isNull(); }, kLimitMs))
      << "the spare outlived its lifetime";
  EXPECT_EQ(warmUp->Spare(), nullptr);
  EXPECT_EQ(warmUp->Take(WindowId::Player), nullptr);

  warmUp->After(0);
  ASSERT_TRUE(testing::WaitUntil([&] { return warmUp->Spare() != nullptr; }, kLimitMs));
  ASSERT_EQ(made.size(), 2u);
  ShellWindow* taken = warmUp->Take(WindowId::Player);
  ASSERT_EQ(taken, made[1].window.data());
  // The expiry of a spare made after the take comes after any expiry still
  // owed to the window taken.
  warmUp->After(0);
  ASSERT_TRUE(
      testing::WaitUntil([&] { return made.size() == 3 && made[2].window.isNull(); }, kLimitMs));
  EXPECT_FALSE(made[1].window.isNull()) << "a window taken was deleted by the spare's expiry";
  delete taken;
}

TEST_F(WarmUpTest, ASpareOfTheOtherModeIsReplacedAndTheLastGoesWithTheWarmUp) {
  auto warmUp = Make();
  warmUp->After(0);
  ASSERT_TRUE(testing::WaitUntil([&] { return warmUp->Spare() != nullptr; }, kLimitMs));
  next = WindowId::FloatingPlayer;
  warmUp->After(0);
  ASSERT_TRUE(testing::WaitUntil([&] { return made.size() == 2; }, kLimitMs));
  EXPECT_TRUE(made[0].window.isNull()) << "the windowed spare was kept";
  EXPECT_EQ(made[1].id, WindowId::FloatingPlayer);
  EXPECT_EQ(warmUp->Spare(), made[1].window.data());
  // A spare of the kind wanted already: the next warm-up does nothing.
  const int stepsBefore = steps;
  warmUp->After(0);
  warmUp->After(0);
  next = WindowId::Player;
  // Its own run, after the ones above, makes the proof that they made nothing.
  ASSERT_TRUE(testing::WaitUntil([&] { return made.size() == 3; }, kLimitMs));
  EXPECT_EQ(steps - stepsBefore, kStepsPerWarmUp);
  warmUp.reset();
  EXPECT_TRUE(made[2].window.isNull()) << "the spare outlived its warm-up";
}

TEST_F(WarmUpTest, NothingIsMadeOnceNoLongerWanted) {
  auto warmUp = Make();
  wanted = false;
  warmUp->After(0);
  ASSERT_TRUE(testing::WaitUntil([&] { return askedWanted >= 1; }, kLimitMs));
  EXPECT_EQ(steps, 0);
  // That warm-up has ended: the next one runs.
  wanted = true;
  warmUp->After(0);
  ASSERT_TRUE(testing::WaitUntil([&] { return warmUp->Spare() != nullptr; }, kLimitMs));
  EXPECT_EQ(steps, kStepsPerWarmUp);
  EXPECT_EQ(made.size(), 1u);
}

TEST_F(WarmUpTest, WithoutSpareWindowsOnlyTheEngineIsWarmed) {
  auto warmUp = Make(/*spareWindow=*/false);
  warmUp->After(0);
  ASSERT_TRUE(testing::WaitUntil([&] { return steps >= kStepsPerWarmUp; }, kLimitMs));
  // Each warm-up finds no spare and steps the engine again; none makes one.
  ASSERT_TRUE(testing::WaitUntil(
      [&] {
        warmUp->After(0);
        return steps >= 2 * kStepsPerWarmUp;
      },
      kLimitMs));
  EXPECT_TRUE(made.empty());
}

}  // namespace
}  // namespace qingyou
