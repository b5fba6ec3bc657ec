// The models together as the core meets them: which addresses they own,
// the next event over all of them, and the delivery of requests.
#include <gtest/gtest.h>

#include "peripheral_bench.h"

namespace agsi::cpu::peripherals::testing {
namespace {

TEST(Peripherals, OwnExactlyTheRegistersTheyModel) {
  Bench bench;
  for (const char* name : {"T2", "T3", "T4", "T2CON", "T3CON", "T4CON", "S0TBUF", "S0BG", "S0CON", "WDT", "WDTCON"}) {
    EXPECT_TRUE(bench.peripherals.Owns(RegisterAddress(name))) << name;
    EXPECT_TRUE(bench.peripherals.Owns(RegisterAddress(name) + 1u)) << name << "'s high byte";
  }
  for (const char* name : {"T5", "T6CON", "S0RBUF", "S0TIC", "T3IC", "P2", "PSW", "CAPREL"}) {
    EXPECT_FALSE(bench.peripherals.Owns(RegisterAddress(name))) << name;
  }
  EXPECT_FALSE(bench.peripherals.Owns(0x10000u + RegisterAddress("T3"))) << "segment 1 is not the SFR area";
}

TEST(Peripherals, NextEventIsTheEarliestOfAllModels) {
  Bench bench;
  EXPECT_EQ(bench.NextEvent(), 131072u) << "after reset only the watchdog runs: 10000h x 2";
  bench.Write("T3", 0xFF00, 0);
  bench.Write("T3CON", 1u << 6, 0);  // 100h counts x 8 = 2048
  EXPECT_EQ(bench.NextEvent(), 2048u);
  bench.Write("S0BG", 0, 0);
  bench.Write("S0CON", 0x8001, 0);
  bench.Write("S0TBUF", 'k', 1000);
  EXPECT_EQ(bench.NextEvent(), 1000u) << "S0TBIR waits for delivery";
  bench.RunUntil(1000);
  EXPECT_EQ(bench.NextEvent(), 1000u + 9 * 32) << "S0TIR: 9 bits of 32 cycles";
  bench.RunUntil(bench.NextEvent());
  bench.RunUntil(bench.NextEvent());
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"S0TBIC", 1000}, {"S0TIC", 1288}, {"T3IC", 2048}}));
}

TEST(Peripherals, AnEventPassedByAReadIsDueAtOnceAndDeliveredOnce) {
  Bench bench;
  bench.Write("T3", 0xFFFF, 0);
  bench.Write("T3CON", 1u << 6, 0);  // overflows at cycle 8
  EXPECT_EQ(bench.Read("T3", 20), 1);  // counts at 8 (-> 0000h) and 16
  EXPECT_EQ(bench.NextEvent(), 8u) << "the overflow's request is still to be delivered";
  bench.RunUntil(20);
  bench.RunUntil(21);
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"T3IC", 8}}));
}

TEST(Peripherals, ResetDropsPendingRequestsAndRestoresRegisters) {
  Bench bench;
  bench.Write("T3", 0xFFFF, 0);
  bench.Write("T3CON", 1u << 6, 0);
  bench.Write("S0CON", 0x8001, 0);
  bench.Write("S0TBUF", 'r', 0);
  bench.Read("T3", 10);
  bench.peripherals.Reset(10);
  bench.RunUntil(100000);
  EXPECT_TRUE(bench.TakeRequests().empty());
  EXPECT_TRUE(bench.console.empty());
  for (const char* name : {"T3", "T3CON", "S0CON", "S0BG", "WDTCON"}) {
    EXPECT_EQ(bench.Read(name, 100000), RegisterResetValue(name)) << name;
  }
}

TEST(Peripherals, TheCoreMayResetTheChipFromTheWatchdogsRequest) {
  Bench bench;
  bench.resetOnWatchdog = true;
  // T3 started at 130944 from FFF0h: 16 counts of 8 cycles, an overflow at
  // 130944 + 128 = 131072, the cycle of the watchdog's time-out (10000h x 2).
  // Both are due; the reset goes first and T3's request goes with it.
  bench.Write("T3", 0xFFF0, 130944);
  bench.Write("T3CON", 1u << 6, 130944);
  EXPECT_EQ(bench.NextEvent(), 131072u);
  bench.RunUntil(131072);
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"reset", 131072}}))
      << "the reset is delivered first and ends what was pending";
  EXPECT_EQ(bench.Read("WDTCON", 131072), 0x0002);
  EXPECT_EQ(bench.Read("T3CON", 131072), 0);
  EXPECT_EQ(bench.NextEvent(), 131072u + 131072u);
}

}  // namespace
}  // namespace agsi::cpu::peripherals::testing
