// The clock at the end of its range: it counts to Simulator::kLastCycle and
// refuses to go further, with or without timers armed, instead of wrapping
// into the value that means "no timer".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agsi.h"
#include "simulator.h"

namespace agsi::host {
namespace {

constexpr uint64_t kLast = Simulator::kLastCycle;

std::vector<uint64_t> expiries;
Simulator* running = nullptr;
void RecordExpiry() { expiries.push_back(running->Clock()); }

class ClockRange : public ::testing::Test {
 protected:
  void SetUp() override {
    expiries.clear();
    running = &simulator;
  }
  Simulator simulator;
};

TEST_F(ClockRange, TheLongestMovesTwiceThenTwoCyclesStopAtTheLastCycle) {
  simulator.Advance(kLast);
  EXPECT_EQ(simulator.Clock(), kLast);
  EXPECT_THROW(simulator.Advance(kLast), ClockRangeError);
  EXPECT_THROW(simulator.Advance(2), ClockRangeError);
  EXPECT_EQ(simulator.Clock(), kLast) << "a refused move leaves the clock where it was";
  simulator.Advance(0);
  EXPECT_EQ(simulator.Clock(), kLast);
}

TEST_F(ClockRange, ATimerDueAtTheLastCycleRunsAndOnePastItNever) {
  const uintptr_t atEnd = AgsiCreateTimer(RecordExpiry);
  const uintptr_t pastEnd = AgsiCreateTimer(RecordExpiry);
  simulator.Advance(kLast - 100);
  AgsiSetTimer(atEnd, 100);
  AgsiSetTimer(pastEnd, 0xFFFFFFF0u);  // its deadline lies past the clock's range
  ASSERT_EQ(simulator.NextDeadline(), kLast);
  simulator.Advance(99);
  EXPECT_TRUE(expiries.empty()) << "one cycle before the deadline";
  simulator.Advance(1);
  EXPECT_EQ(expiries, (std::vector<uint64_t>{kLast}));
  EXPECT_EQ(simulator.NextDeadline(), std::nullopt) << "a deadline the clock cannot reach is none";
  EXPECT_THROW(simulator.Advance(1), ClockRangeError);
  EXPECT_EQ(expiries.size(), 1u);
}

TEST_F(ClockRange, TheErrorNamesTheMoveAndTheLastCycle) {
  simulator.Advance(kLast - 1);
  try {
    simulator.Advance(2);
    FAIL() << "no error";
  } catch (const ClockRangeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "the clock cannot count 2 more cycles from cycle 9223372036854775806: its last cycle is "
              "9223372036854775807");
  }
}

}  // namespace
}  // namespace agsi::host
