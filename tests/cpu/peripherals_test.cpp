// The modelled peripherals against times worked out from the manual:
// GPT1 ticks every 8 x 2^TxI CPU cycles in timer mode; ASC0 sends a bit in
// 16 x (2 + S0BRS) x (S0BG + 1) cycles, 10 bits for 8 data bits and one
// stop bit; the watchdog counts 65536 - WDTREL x 256 steps of 2 cycles
// (WDTIN = 0) before it resets the chip.
#include <vector>

#include "cpu_test_support.h"

namespace agsi::cpu::testing {
namespace {

// T3's vector is reached at most one instruction (4 cycles) after the
// underflow plus the 5-cycle response.
constexpr std::uint64_t kResponse = 5;
constexpr std::uint64_t kLongestWaitInstruction = 4;

// The prescalers dividing fCPU for GPT1 run from the chip's reset (cycle 0
// of a Board) whatever the run bits do: a timer started at cycle `start`
// counts on the first multiple of `divider` after it, then every `divider`
// cycles. The manual gives the rate, fCPU / (8 x 2^TxI), not the phase;
// this phase is our models' choice (peripherals/peripheral_events.h).
constexpr std::uint64_t FirstTickAfter(std::uint64_t start, std::uint64_t divider) {
  return (start / divider + 1) * divider;
}

TEST(Gpt1, T3ReloadedFromT2InterruptsEveryHundredTicks) {
  Board board("gpt1");
  std::uint64_t started = 0;
  std::vector<std::uint64_t> entries;
  board.cpu.SetTrace([&](const TraceRecord& r) {
    if (r.text == "MOV T3CON, #C0h" || r.text.starts_with("MOV T3CON")) started = r.cycle;
    if (r.address == 0x8C) entries.push_back(r.cycle);  // T3's vector
  });
  board.RunToEnd();
  ASSERT_EQ(entries.size(), 3u);
  constexpr std::uint64_t kPeriod = 100 * 8;  // 99 down to 0 and the underflow: 100 ticks of 8 cycles
  // The first of the 100 ticks is the prescaler's first after the start.
  const std::uint64_t firstUnderflow = FirstTickAfter(started, 8) + kPeriod - 8;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::uint64_t due = firstUnderflow + k * kPeriod + kResponse;
    EXPECT_GE(entries[k], due) << "entry " << k;
    EXPECT_LE(entries[k], due + kLongestWaitInstruction) << "entry " << k;
  }
  EXPECT_EQ(board.Reg("T2IC") & 0x80u, 0x80u) << "each reload set T2IR";
}

TEST(Gpt1, T4OverflowsAfterSixteenTicksOfSixteenCycles) {
  Board board("timer4");
  ASSERT_EQ(board.cpu.Step(3).reason, StopReason::kNone);  // DISWDT, MOV T4, MOV T4CON
  const std::uint64_t started = board.sim.Clock() - 4;    // MOV T4CON (4 cycles) began here
  board.cpu.Run(started + 200);
  EXPECT_EQ(board.Reg("T4IC") & 0x80u, 0u) << "before the overflow";
  const std::uint16_t value = board.Reg("T4");
  // Ticks on the multiples of 16 in (started, clock].
  EXPECT_EQ(value, 0xFFF0u + board.sim.Clock() / 16 - started / 16) << "T4 read between ticks";
  board.cpu.Run(started + 256 + kLongestWaitInstruction);
  EXPECT_EQ(board.Reg("T4IC") & 0x80u, 0x80u) << "at the overflow";
}

TEST(Asc0, SendsToTheConsoleOneCharacterTimeApart) {
  Board board("asc0");
  std::vector<std::uint64_t> sent;
  std::string text;
  board.cpu.SetConsoleSink([&](char c) {
    text += c;
    sent.push_back(board.sim.Clock());
  });
  board.RunToEnd();
  EXPECT_EQ(text, "Hi");
  EXPECT_EQ(board.cpu.Console(), "Hi");
  ASSERT_EQ(sent.size(), 2u);
  constexpr std::uint64_t kCharacter = 10 * 32 * (0x40 + 1);  // 20800 cycles: 9615 baud at 20 MHz
  // The second byte goes when the first is out and the poll loop has seen
  // S0TIR: JNB (4), BCLR (2), MOV (4) at most after the flag.
  EXPECT_GE(sent[1] - sent[0], kCharacter);
  EXPECT_LE(sent[1] - sent[0], kCharacter + 4 + 2 + 4 + 4);
}

TEST(Asc0, ItsTransmitInterruptSendsAText) {
  Board board("asc0_interrupt");
  std::vector<std::uint64_t> sent;
  board.cpu.SetConsoleSink([&](char) { sent.push_back(board.sim.Clock()); });
  board.RunToEnd();
  EXPECT_EQ(board.cpu.Console(), "OK!");
  ASSERT_EQ(sent.size(), 3u);
  // S0BG = 0: 10 bits of 32 cycles; the next byte follows each S0TIR after
  // the response and the routine's first instructions (a few dozen cycles).
  // S0TIR comes before the frame's last bit (the manual), and the console is
  // told of a character then, at the first instruction boundary at or after
  // that cycle: each time may be late by less than one instruction, so two
  // frames one character time apart may show a few cycles less between them.
  constexpr std::uint64_t kCharacter = 10 * 32;
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_GE(sent[i] - sent[i - 1], kCharacter - (kLongestWaitInstruction - 1)) << "byte " << i;
    EXPECT_LE(sent[i] - sent[i - 1], kCharacter + 40) << "byte " << i;
  }
}

TEST(Watchdog, ResetsTheChipUnlessServedOrDisabled) {
  {
    Board board("watchdog");
    const Stop stop = board.Run(1'000'000);
    ASSERT_EQ(stop.reason, StopReason::kWatchdogReset) << stop.message;
    constexpr std::uint64_t kTimeout = 65536 * 2;  // WDTREL 0, fCPU/2
    EXPECT_GE(board.sim.Clock(), kTimeout);
    EXPECT_LE(board.sim.Clock(), kTimeout + 4);
    EXPECT_EQ(board.Reg("WDTCON") & 0x2u, 0x2u) << "WDTR: the watchdog caused the reset";
    EXPECT_EQ(board.cpu.ProgramCounter(), 0u) << "the chip was reset";
  }
  {
    Board board("watchdog_served");
    EXPECT_EQ(board.Run(1'000'000).reason, StopReason::kNone);
  }
  {
    Board board("timer4");  // starts with DISWDT
    EXPECT_EQ(board.Run(1'000'000).reason, StopReason::kNone);
  }
}

}  // namespace
}  // namespace agsi::cpu::testing

namespace agsi::cpu::testing {
namespace {

// The host may set its clock back to 0 (RestartClock); the timers keep the
// cycles they still had to run, as the host's own timers do.
TEST(Gpt1, KeepsItsPeriodWhenTheHostRestartsItsClock) {
  Board board("gpt1");
  std::vector<std::uint64_t> entries;
  board.cpu.SetTrace([&](const TraceRecord& r) {
    if (r.address == 0x8C) entries.push_back(r.cycle);
  });
  board.cpu.Run(2000);  // two of the three T3 interrupts
  ASSERT_EQ(entries.size(), 2u);
  const std::uint64_t sinceLast = board.sim.Clock() - entries[1];
  board.sim.RestartClock();
  const Stop stop = board.Run(10'000);
  ASSERT_EQ(stop.reason, StopReason::kJumpToSelf) << stop.message;
  ASSERT_EQ(entries.size(), 3u);
  // The third comes one period (800 cycles) after the second, counted on
  // the restarted clock.
  EXPECT_NEAR(static_cast<double>(entries[2] + sinceLast), 800.0, 4.0);
}

}  // namespace
}  // namespace agsi::cpu::testing

namespace agsi::cpu::testing {
namespace {

// The core hands the watchdog EINIT and DISWDT, its time-out resets the
// chip with WDTR set, SRST resets it again without (WDTCON's reset value
// is 0002h after the watchdog's reset, 0000h after any other), and what
// the chip ignores is told to the trace.
TEST(Watchdog, IgnoresDiswdtAfterEinitAndTellsTheTrace) {
  Board board("watchdog_after_einit");
  std::vector<std::string> messages;
  board.sim.SetTraceSink([&](host::TraceKind kind, std::string_view text) {
    if (kind == host::TraceKind::kMessage) messages.emplace_back(text);
  });
  const Stop stop = board.Run(1'000'000);
  ASSERT_EQ(stop.reason, StopReason::kWatchdogReset) << stop.message;
  constexpr std::uint64_t kTimeout = 65536 * 2;  // from 0000h at fCPU/2, counted from the reset at cycle 0
  EXPECT_GE(board.sim.Clock(), kTimeout);
  EXPECT_LE(board.sim.Clock(), kTimeout + 4);
  EXPECT_EQ(board.Reg("WDTCON"), 0x0002u) << "WDTR alone";
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "at 00'0008: DISWDT after EINIT or SRVWDT: the chip ignores it, the watchdog keeps running");

  const Stop again = board.Run(1'000);
  ASSERT_EQ(again.reason, StopReason::kSoftwareReset) << again.message;
  EXPECT_EQ(board.Reg("WDTCON"), 0x0000u) << "SRST clears WDTR";
  EXPECT_EQ(board.Reg("WDT"), 0x0000u) << "counting from 0000h again, no cycle gone since";
}

}  // namespace
}  // namespace agsi::cpu::testing

namespace agsi::cpu::testing {
namespace {

// The manual: a watchdog not disabled by DISWDT goes on counting in IDLE,
// and its overflow resets the chip. Counting from 0000h at fCPU/2 from the
// reset at cycle 0, it overflows at 65536 x 2 = 131072 cycles; the core
// sleeps up to that cycle exactly.
TEST(Watchdog, ItsResetEndsIdle) {
  Board board("idle_watchdog");
  const Stop stop = board.Run(1'000'000);
  ASSERT_EQ(stop.reason, StopReason::kWatchdogReset) << stop.message;
  EXPECT_EQ(board.sim.Clock(), 65536u * 2);
  EXPECT_FALSE(board.cpu.Sleeping());
  EXPECT_EQ(board.Reg("WDTCON"), 0x0002u) << "WDTR";
}

}  // namespace
}  // namespace agsi::cpu::testing
