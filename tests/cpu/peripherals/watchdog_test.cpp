// The watchdog against the manual: WDT counts up with fCPU/2 (WDTIN = 0)
// or fCPU/128 (WDTIN = 1), from 0000h after a reset and from WDTREL:00h
// after SRVWDT; the count past FFFFh resets the chip. So a time-out comes
// (10000h - start) x divider cycles after the start, on a prescaler that
// ticks on every multiple of its divider from the reset at cycle 0.
#include <gtest/gtest.h>

#include "peripheral_bench.h"

namespace agsi::cpu::peripherals::testing {
namespace {

constexpr std::uint16_t kSlowInput = 1u << 0;  // WDTIN
constexpr std::uint16_t kResetFlag = 1u << 1;  // WDTR

void ExpectResetAt(Bench& bench, std::uint64_t cycle) {
  EXPECT_EQ(bench.NextEvent(), cycle);
  bench.RunUntil(cycle - 1);
  EXPECT_TRUE(bench.TakeRequests().empty()) << "no reset one cycle before the time-out";
  bench.RunUntil(cycle);
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"reset", cycle}}));
}

TEST(Watchdog, RunsOutAfterResetWithTheDefaultRate) {
  Bench bench;
  // From 0000h with fCPU/2: 10000h x 2 = 131072 cycles (6.55 ms at 20 MHz).
  ExpectResetAt(bench, 131072);
}

struct TimeoutCase {
  std::uint16_t control;  // WDTCON as written at cycle 0, then SRVWDT at cycle 0
  std::uint64_t timeout;  // worked by hand
};

TEST(Watchdog, TimeOutFollowsThePrescalerAndTheReloadValue) {
  const TimeoutCase cases[] = {
      {0x0000 | kSlowInput, 0x10000u * 128},  // from 0000h, fCPU/128: 8388608
      {0xFF00, 0x100u * 2},                    // from FF00h, fCPU/2: 256 x 2 = 512
      {0xF000, 0x1000u * 2},                   // from F000h: 4096 x 2 = 8192
      {0xFF00 | kSlowInput, 0x100u * 128},     // 256 x 128 = 32768
      {0x8000 | kSlowInput, 0x8000u * 128},    // 32768 x 128 = 4194304
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE("WDTCON=" + std::to_string(c.control));
    Bench bench;
    bench.Write("WDTCON", c.control, 0);
    bench.peripherals.ServiceWatchdog(0);
    ExpectResetAt(bench, c.timeout);
  }
}

TEST(Watchdog, ServicingStartsTheIntervalAgain) {
  Bench bench;
  bench.peripherals.ServiceWatchdog(100000);  // WDTREL = 0: from 0000h again
  ExpectResetAt(bench, 100000 + 131072);

  Bench unaligned;
  unaligned.Write("WDTCON", 0xFF00 | kSlowInput, 0);
  // Serviced at 1000, between two ticks of the /128 prescaler (896, 1024):
  // the first count comes at 1024, the 256th at 1024 + 255 x 128 = 33664.
  unaligned.peripherals.ServiceWatchdog(1000);
  ExpectResetAt(unaligned, 33664);
}

TEST(Watchdog, WdtinAppliesFromTheCycleItIsWritten) {
  Bench bench;
  // 500 counts of 2 cycles by cycle 1000; then /128 ticks at 1024, 1152, ...
  // The remaining 10000h - 500 = 65036 counts end on the 65036th tick:
  // 1024 + 65035 x 128 = 8325504.
  bench.Write("WDTCON", kSlowInput, 1000);
  ExpectResetAt(bench, 8325504);
}

TEST(Watchdog, WdtReadsTheCountSoFar) {
  Bench bench;
  EXPECT_EQ(bench.Read("WDT", 599), 299);  // counts at 2, 4, ..., 598
  EXPECT_EQ(bench.Read("WDT", 600), 300);
  bench.Write("WDTCON", 0x1200, 600);
  bench.peripherals.ServiceWatchdog(700);
  EXPECT_EQ(bench.Read("WDT", 700), 0x1200);
  EXPECT_EQ(bench.Read("WDT", 702), 0x1201);
}

TEST(Watchdog, ItsResetLeavesWdtrAndAnyOtherResetOrServiceClearsIt) {
  Bench bench;
  bench.RunUntil(131072);
  ASSERT_EQ(bench.TakeRequests(), (std::vector<Request>{{"reset", 131072}}));
  bench.peripherals.Reset(131072, ResetSource::kWatchdog);
  EXPECT_EQ(bench.Read("WDTCON", 131072), kResetFlag) << "WDTCON after the watchdog's reset is 0002h";
  // Counting again from 0000h with fCPU/2.
  ExpectResetAt(bench, 131072 + 131072);
  bench.peripherals.Reset(262144, ResetSource::kWatchdog);
  bench.Write("WDTCON", 0x0000, 262200);
  EXPECT_EQ(bench.Read("WDTCON", 262200), kResetFlag) << "the program cannot clear WDTR by writing";
  bench.peripherals.ServiceWatchdog(262300);
  EXPECT_EQ(bench.Read("WDTCON", 262300), 0) << "SRVWDT clears WDTR";

  Bench hardware;
  hardware.peripherals.Reset(50, ResetSource::kWatchdog);
  hardware.peripherals.Reset(60, ResetSource::kHardware);
  EXPECT_EQ(hardware.Read("WDTCON", 60), 0);
  hardware.peripherals.Reset(70, ResetSource::kWatchdog);
  hardware.peripherals.Reset(80, ResetSource::kSoftware);
  EXPECT_EQ(hardware.Read("WDTCON", 80), 0);
}

TEST(Watchdog, DiswdtStopsItOnlyBeforeEinitOrSrvwdt) {
  Bench early;
  EXPECT_TRUE(early.peripherals.DisableWatchdog(1000));
  EXPECT_EQ(early.NextEvent(), kNever);
  early.RunUntil(100000000);
  EXPECT_TRUE(early.TakeRequests().empty());
  EXPECT_EQ(early.Read("WDT", 100000000), 500) << "stopped where DISWDT found it";

  Bench afterEinit;
  afterEinit.peripherals.EndInitialization(500);
  EXPECT_FALSE(afterEinit.peripherals.DisableWatchdog(1000));
  EXPECT_TRUE(afterEinit.Reported("DISWDT after EINIT or SRVWDT"));
  ExpectResetAt(afterEinit, 131072);

  Bench afterService;
  afterService.peripherals.ServiceWatchdog(500);
  EXPECT_FALSE(afterService.peripherals.DisableWatchdog(1000));
  ExpectResetAt(afterService, 500 + 131072);

  Bench afterReset;  // a reset allows DISWDT again
  afterReset.peripherals.EndInitialization(10);
  afterReset.peripherals.Reset(20, ResetSource::kSoftware);
  EXPECT_TRUE(afterReset.peripherals.DisableWatchdog(30));
}

TEST(Watchdog, WdtIsReadOnly) {
  Bench bench;
  bench.Write("WDT", 0xFFF0, 0);
  EXPECT_TRUE(bench.Reported("WDT is read-only"));
  EXPECT_EQ(bench.Read("WDT", 10), 5);
}

}  // namespace
}  // namespace agsi::cpu::peripherals::testing
