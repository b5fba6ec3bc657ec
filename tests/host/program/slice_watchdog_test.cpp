// The slice watchdog on its own: its action runs once the armed deadline
// has passed, again at the deadline it names, and never after Disarm.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "slice_watchdog.h"

namespace agsi::host::program {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Waits (at most 10 s) until `condition` holds.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto limit = Clock::now() + 10s;
  while (!condition()) {
    if (Clock::now() >= limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(SliceWatchdog, TheActionRunsOnceTheDeadlineHasPassed) {
  std::atomic<int> runs{0};
  std::atomic<Clock::rep> ranAt{0};
  SliceWatchdog watchdog([&]() -> std::optional<SliceWatchdog::Deadline> {
    ranAt = Clock::now().time_since_epoch().count();
    ++runs;
    return std::nullopt;
  });
  const auto deadline = Clock::now() + 5ms;
  watchdog.Arm(deadline);
  ASSERT_TRUE(WaitFor([&] { return runs > 0; }));
  EXPECT_GE(ranAt.load(), deadline.time_since_epoch().count());
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(runs, 1) << "an action that names no new deadline runs once";
}

TEST(SliceWatchdog, TheActionRunsAgainAtTheDeadlineItNames) {
  std::atomic<int> runs{0};
  SliceWatchdog watchdog([&]() -> std::optional<SliceWatchdog::Deadline> {
    if (++runs < 3) return Clock::now() + 1ms;
    return std::nullopt;
  });
  watchdog.Arm(Clock::now() + 1ms);
  ASSERT_TRUE(WaitFor([&] { return runs == 3; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(runs, 3);
}

TEST(SliceWatchdog, NothingRunsAfterDisarm) {
  // Armed and disarmed again and again, as a runner does with slices that
  // end early; an action after Disarm would reach the next slice.
  std::atomic<int> runs{0};
  std::atomic<bool> armed{false};
  std::atomic<int> late{0};
  SliceWatchdog watchdog([&]() -> std::optional<SliceWatchdog::Deadline> {
    if (!armed) ++late;
    ++runs;
    return std::nullopt;
  });
  for (int slice = 0; slice < 200; ++slice) {
    armed = true;
    watchdog.Arm(Clock::now() + std::chrono::microseconds(slice % 50));
    if (slice % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(25));
    watchdog.Disarm();
    armed = false;
  }
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(late, 0) << "of " << runs << " runs";
}

TEST(SliceWatchdog, ADeadlineArmedAgainReplacesTheFormer) {
  std::atomic<int> runs{0};
  SliceWatchdog watchdog([&]() -> std::optional<SliceWatchdog::Deadline> {
    ++runs;
    return std::nullopt;
  });
  watchdog.Arm(Clock::now() + 5ms);
  watchdog.Arm(Clock::now() + 10s);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace agsi::host::program
