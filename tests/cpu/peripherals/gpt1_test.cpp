// GPT1 against the manual's timer-mode arithmetic: the timers count with
// fT = fCPU / (8 x 2^TxI), i.e. one count every 8 x 2^TxI CPU cycles. The
// chip is reset at cycle 0, so the prescalers tick on every multiple of
// their period; T3 overflows on the count that takes it past FFFFh (up) or
// 0000h (down), and that count's cycle is when T3IR is requested.
#include <gtest/gtest.h>

#include "peripheral_bench.h"

namespace agsi::cpu::peripherals::testing {
namespace {

// A TxCON word from its fields.
constexpr std::uint16_t Control(unsigned input, unsigned mode, bool run, bool down = false) {
  return static_cast<std::uint16_t>(input | (mode << 3) | (run ? 1u << 6 : 0u) | (down ? 1u << 7 : 0u));
}
constexpr unsigned kTimer = 0b000, kCounter = 0b001, kReload = 0b100;
constexpr unsigned kOnRising = 0b101, kOnFalling = 0b110, kOnBoth = 0b111;  // T3OTL transitions
constexpr std::uint16_t kToggleLatch = 1u << 10;

struct PrescalerCase {
  unsigned input;
  std::uint16_t start;
  bool down;
  std::uint64_t overflow;  // worked by hand
  std::uint16_t after;
};

TEST(Gpt1, T3OverflowsAfterItsCountsAtThePrescaledRate) {
  const PrescalerCase cases[] = {
      // T3I = 0: 8 cycles a count; FFF0h up needs 10h = 16 counts: 16 x 8 = 128.
      {0, 0xFFF0, false, 128, 0x0000},
      // T3I = 1: 16 cycles; 16 counts: 256.
      {1, 0xFFF0, false, 256, 0x0000},
      // T3I = 3: 64 cycles; 16 counts: 1024.
      {3, 0xFFF0, false, 1024, 0x0000},
      // T3I = 7: 1024 cycles; 16 counts: 16384.
      {7, 0xFFF0, false, 16384, 0x0000},
      // T3I = 2: 32 cycles; down from 0010h the underflow is the 11h = 17th count: 17 x 32 = 544.
      {2, 0x0010, true, 544, 0xFFFF},
      // T3I = 0, up from 0000h: 10000h counts x 8 = 524288.
      {0, 0x0000, false, 524288, 0x0000},
  };
  for (const PrescalerCase& c : cases) {
    SCOPED_TRACE("T3I=" + std::to_string(c.input) + " start=" + std::to_string(c.start));
    QuietBench bench;
    bench.Write("T3", c.start, 0);
    bench.Write("T3CON", Control(c.input, kTimer, true, c.down), 0);
    EXPECT_EQ(bench.NextEvent(), c.overflow);
    bench.RunUntil(c.overflow - 1);
    EXPECT_TRUE(bench.TakeRequests().empty()) << "no request one cycle before the overflow";
    bench.RunUntil(c.overflow);
    EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"T3IC", c.overflow}}));
    EXPECT_EQ(bench.Read("T3", c.overflow), c.after);
    EXPECT_NE(bench.Read("T3CON", c.overflow) & kToggleLatch, 0) << "T3OTL toggles on the overflow";
  }
}

TEST(Gpt1, ReadingT3MidCountGivesTheCountsSoFar) {
  QuietBench bench;
  bench.Write("T3CON", Control(0, kTimer, true), 0);
  // 8 cycles a count (at 8, 16, ...): the 100th count comes at cycle 800, the 101st at 808.
  EXPECT_EQ(bench.Read("T3", 799), 99);
  EXPECT_EQ(bench.Read("T3", 800), 100);
  EXPECT_EQ(bench.Read("T3", 807), 100);
  EXPECT_EQ(bench.Read("T3", 808), 101);

  QuietBench down;
  down.Write("T3", 0x1000, 0);
  down.Write("T3CON", Control(4, kTimer, true, true), 0);
  // T3I = 4: 128 cycles a count; at cycle 640 five counts down: 1000h - 5 = 0FFBh.
  EXPECT_EQ(down.Read("T3", 639), 0x0FFC);
  EXPECT_EQ(down.Read("T3", 640), 0x0FFB);
}

TEST(Gpt1, ThePrescalerRunsFromResetNotFromTheStart) {
  QuietBench bench;
  bench.Write("T3", 0xFFFF, 0);
  // Started at cycle 5: the 8-cycle prescaler still ticks at 8, 16, ...
  bench.Write("T3CON", Control(0, kTimer, true), 5);
  EXPECT_EQ(bench.Read("T3", 7), 0xFFFF);
  EXPECT_EQ(bench.NextEvent(), 8u);
  bench.RunUntil(8);
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"T3IC", 8}}));
}

TEST(Gpt1, ANewPrescalerAppliesFromTheCycleItIsWritten) {
  QuietBench bench;
  bench.Write("T3CON", Control(0, kTimer, true), 0);
  // 10 counts of 8 cycles by cycle 80; then 16 cycles a count: 96, 112.
  bench.Write("T3CON", Control(1, kTimer, true), 80);
  EXPECT_EQ(bench.Read("T3", 111), 11);
  EXPECT_EQ(bench.Read("T3", 112), 12);
}

TEST(Gpt1, StoppingHoldsTheCountAndStartingGoesOn) {
  QuietBench bench;
  bench.Write("T3CON", Control(0, kTimer, true), 0);
  bench.Write("T3CON", Control(0, kTimer, false), 100);  // 12 counts (8..96)
  EXPECT_EQ(bench.Read("T3", 5000), 12);
  EXPECT_EQ(bench.NextEvent(), kNever);
  bench.Write("T3CON", Control(0, kTimer, true), 5000);  // next counts at 5008, 5016
  EXPECT_EQ(bench.Read("T3", 5016), 14);
}

TEST(Gpt1, T2ReloadsT3OnEachUnderflowForAPeriodicRequest) {
  QuietBench bench;
  bench.Write("T2", 99, 0);
  bench.Write("T2CON", Control(kOnBoth, kReload, false), 0);
  bench.Write("T3", 99, 0);
  bench.Write("T3CON", Control(0, kTimer, true, true), 0);
  // Down from 99: the underflow is the 100th count, 100 x 8 = 800 cycles;
  // T3 is reloaded with 99 on that count, so every period is 800 cycles.
  for (std::uint64_t underflow : {800u, 1600u, 2400u}) {
    EXPECT_EQ(bench.NextEvent(), underflow);
    bench.RunUntil(underflow - 1);
    EXPECT_TRUE(bench.TakeRequests().empty());
    bench.RunUntil(underflow);
    EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"T2IC", underflow}, {"T3IC", underflow}}));
    EXPECT_EQ(bench.Read("T3", underflow), 99);
    EXPECT_EQ(bench.Read("T2", underflow), 99) << "T2 does not count in reload mode";
  }
  EXPECT_EQ(bench.Read("T3", 2408), 98);
}

TEST(Gpt1, AMillisecondTickAt20MHz) {
  // The usual set-up: T3 counting down with T3I = 0 (fCPU/8 = 2.5 MHz at
  // 20 MHz), reloaded by T2 on every underflow. 1 ms = 20000 cycles =
  // 2500 counts, so T2 = T3 = 2499 (the underflow is the 2500th count).
  QuietBench bench;
  bench.Write("T2", 2499, 0);
  bench.Write("T2CON", Control(kOnBoth, kReload, false), 0);
  bench.Write("T3", 2499, 0);
  bench.Write("T3CON", Control(0, kTimer, true, true), 0);
  std::vector<std::uint64_t> ticks;
  while (bench.NextEvent() <= 200000) {
    bench.RunUntil(bench.NextEvent());
    for (const Request& r : bench.TakeRequests()) {
      if (r.name == "T3IC") ticks.push_back(r.cycle);
    }
  }
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{20000, 40000, 60000, 80000, 100000, 120000, 140000, 160000, 180000,
                                               200000}));
}

TEST(Gpt1, T2AndT4ReloadOnOppositeTogglesForAPulseTrain) {
  QuietBench bench;
  bench.Write("T2", 0xFFF0, 0);  // 16 counts to the next overflow
  bench.Write("T4", 0xFFE0, 0);  // 32 counts
  bench.Write("T2CON", Control(kOnRising, kReload, true), 0);
  bench.Write("T4CON", Control(kOnFalling, kReload, true), 0);
  bench.Write("T3", 0xFFFC, 0);  // 4 counts
  bench.Write("T3CON", Control(0, kTimer, true), 0);
  // 8 cycles a count. 4 counts: overflow at 32, T3OTL 0->1 (rising): T2.
  // 16 counts: 32 + 128 = 160, T3OTL 1->0 (falling): T4.
  // 32 counts: 160 + 256 = 416, rising again: T2.
  while (bench.NextEvent() <= 416) bench.RunUntil(bench.NextEvent());
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"T2IC", 32}, {"T3IC", 32}, {"T3IC", 160}, {"T4IC", 160},
                                                        {"T2IC", 416}, {"T3IC", 416}}));
  EXPECT_EQ(bench.Read("T3", 416), 0xFFF0);
  EXPECT_NE(bench.Read("T3CON", 416) & kToggleLatch, 0);
}

TEST(Gpt1, T2AndT4CountAsTimersOfTheirOwn) {
  QuietBench bench;
  bench.Write("T4", 0xFFFE, 0);
  bench.Write("T4CON", Control(0, kTimer, true), 0);  // 2 counts x 8 = 16
  bench.Write("T2", 0x0001, 0);
  bench.Write("T2CON", Control(1, kTimer, true, true), 0);  // 16 cycles a count; down from 1: 2nd count = 32
  bench.RunUntil(16);
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"T4IC", 16}}));
  bench.RunUntil(32);
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"T2IC", 32}}));
  EXPECT_EQ(bench.Read("T2", 32), 0xFFFF);
  EXPECT_EQ(bench.Read("T3", 32), 0) << "T3 did not run";
}

TEST(Gpt1, WritingT3OTLDoesNotReload) {
  QuietBench bench;
  bench.Write("T2", 0x1234, 0);
  bench.Write("T2CON", Control(kOnBoth, kReload, false), 0);
  bench.Write("T3", 0x0005, 0);
  bench.Write("T3CON", kToggleLatch, 10);
  bench.RunUntil(100);
  EXPECT_EQ(bench.Read("T3", 100), 5);
  EXPECT_TRUE(bench.TakeRequests().empty());
}

struct UnmodelledCase {
  const char* timer;
  std::uint16_t control;
  const char* report;
};

TEST(Gpt1, ModesThatNeedPinsAreReportedAndStopTheTimer) {
  const UnmodelledCase cases[] = {
      {"T3CON", Control(0, kCounter, true), "counter mode is not modelled"},
      {"T3CON", Control(0, 0b010, true), "gated timer mode is not modelled"},
      {"T3CON", Control(0, 0b011, true), "gated timer mode is not modelled"},
      {"T3CON", Control(0, 0b100, true), "reserved"},
      {"T2CON", Control(0, kCounter, true), "counter mode is not modelled"},
      {"T4CON", Control(0, 0b101, true), "capture mode is not modelled"},
      {"T2CON", Control(0b001, kReload, true), "reload from the input pin is not modelled"},
      {"T4CON", Control(0, 0b110, true), "reserved"},
  };
  for (const UnmodelledCase& c : cases) {
    SCOPED_TRACE(std::string(c.timer) + " = " + std::to_string(c.control));
    QuietBench bench;
    bench.Write(c.timer, c.control, 0);
    EXPECT_TRUE(bench.Reported(c.report)) << (bench.reports.empty() ? "nothing reported" : bench.reports.front());
    EXPECT_EQ(bench.NextEvent(), kNever);
    const std::string count(c.timer, 2);
    EXPECT_EQ(bench.Read(count, 100000), 0) << "the timer does not count";
  }
  QuietBench external;
  external.Write("T3CON", static_cast<std::uint16_t>(Control(0, kTimer, true) | (1u << 8)), 0);
  EXPECT_TRUE(external.Reported("external up/down control is not modelled"));
  EXPECT_EQ(external.Read("T3", 80), 10) << "counts by T3UD all the same";

  QuietBench repeated;  // said when selected, not at every write
  repeated.Write("T3CON", Control(0, kCounter, false), 0);
  repeated.Write("T3CON", Control(0, kCounter, true), 10);
  EXPECT_EQ(repeated.reports.size(), 1u);
  repeated.Write("T3CON", Control(0, kTimer, true), 20);
  repeated.Write("T3CON", Control(0, kCounter, true), 30);
  EXPECT_EQ(repeated.reports.size(), 2u);

  QuietBench plain;
  plain.Write("T3CON", Control(3, kTimer, true, true), 0);
  plain.Write("T2CON", Control(kOnBoth, kReload, false), 0);
  EXPECT_TRUE(plain.reports.empty()) << plain.reports.front();
}

}  // namespace
}  // namespace agsi::cpu::peripherals::testing
