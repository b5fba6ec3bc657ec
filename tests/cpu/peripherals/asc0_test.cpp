// ASC0's transmitter against the manual: in the asynchronous modes one bit
// lasts fCPU / baud = 16 x (2 + S0BRS) x (S0BG + 1) CPU cycles (32 x (S0BG
// + 1) with S0BRS = 0); a frame is a start bit, 8 or 9 data bits (parity
// and wake-up bit included) and 1 or 2 stop bits. S0TBIR comes when the
// byte moves from S0TBUF into the shift register, S0TIR before the last
// bit of the frame, i.e. (frame bits - 1) bit times after the start.
#include <gtest/gtest.h>

#include "peripheral_bench.h"

namespace agsi::cpu::peripherals::testing {
namespace {

constexpr std::uint16_t Mode(unsigned mode, bool twoStops = false, bool divideBy3 = false, bool run = true) {
  return static_cast<std::uint16_t>(mode | (twoStops ? 1u << 3 : 0u) | (divideBy3 ? 1u << 13 : 0u) |
                                    (run ? 1u << 15 : 0u));
}
constexpr unsigned kSynchronous = 0b000, kEight = 0b001, kSevenParity = 0b011, kNine = 0b100, kWakeUp = 0b101,
                   kEightParity = 0b111;

// Brings the bench through every event up to `cycle`, as the core's run loop does.
void RunThrough(Bench& bench, std::uint64_t cycle) {
  while (bench.NextEvent() <= cycle) bench.RunUntil(bench.NextEvent());
  bench.RunUntil(cycle);
}

struct CharacterCase {
  const char* name;
  std::uint16_t control;
  std::uint16_t reload;
  std::uint16_t data;
  std::uint64_t lastBit;  // the S0TIR cycle for a byte written at cycle 100, worked by hand
  std::uint8_t shown;
};

TEST(Asc0, EachCharacterTakesItsFrameAtTheProgrammedRate) {
  const CharacterCase cases[] = {
      // 32 x 65 = 2080 cycles a bit (9615 Bd at 20 MHz); 10 bits; 100 + 9 x 2080.
      {"8N1 S0BG=40h", Mode(kEight), 0x40, 'A', 100 + 9 * 2080, 'A'},
      // 32 x 32 = 1024 cycles a bit (19531 Bd at 20 MHz); 100 + 9 x 1024.
      {"8N1 S0BG=1Fh", Mode(kEight), 0x1F, 'B', 100 + 9 * 1024, 'B'},
      // 8 data + parity + 2 stop bits: 12 bits; 100 + 11 x 1024.
      {"8P2 S0BG=1Fh", Mode(kEightParity, true), 0x1F, 'C', 100 + 11 * 1024, 'C'},
      // S0BRS = 1: 48 x 1 = 48 cycles a bit; 10 bits; 100 + 9 x 48.
      {"8N1 S0BRS S0BG=0", Mode(kEight, false, true), 0x00, 'D', 100 + 9 * 48, 'D'},
      // 7 data bits + parity: 10 bits; the console gets the 7 data bits: C1h -> 41h.
      {"7P1 S0BG=1Fh", Mode(kSevenParity), 0x1F, 0xC1, 100 + 9 * 1024, 0x41},
      // 9 data bits: 11 bits of 32 x 3 = 96 cycles; 100 + 10 x 96; the low byte shown.
      {"9N1 S0BG=2", Mode(kNine), 0x02, 0x1A5, 100 + 10 * 96, 0xA5},
      // 8 data + wake-up bit + 2 stop bits: 12 bits of 32 cycles; 100 + 11 x 32.
      {"8W2 S0BG=0", Mode(kWakeUp, true), 0x00, 'G', 100 + 11 * 32, 'G'},
  };
  for (const CharacterCase& c : cases) {
    SCOPED_TRACE(c.name);
    QuietBench bench;
    bench.Write("S0BG", c.reload, 0);
    bench.Write("S0CON", c.control, 0);
    bench.Write("S0TBUF", c.data, 100);
    EXPECT_EQ(bench.NextEvent(), 100u) << "S0TBIR is due at once";
    bench.RunUntil(100);
    EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"S0TBIC", 100}}));
    EXPECT_EQ(bench.NextEvent(), c.lastBit);
    bench.RunUntil(c.lastBit - 1);
    EXPECT_TRUE(bench.console.empty());
    EXPECT_TRUE(bench.TakeRequests().empty());
    bench.RunUntil(c.lastBit);
    EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"S0TIC", c.lastBit}}));
    EXPECT_EQ(bench.console, (std::vector<SentByte>{{c.shown, c.lastBit}}));
  }
}

TEST(Asc0, AByteWaitingInTheBufferFollowsTheFrameBeforeIt) {
  QuietBench bench;
  bench.Write("S0BG", 0x1F, 0);  // 1024 cycles a bit, 10240 a frame
  bench.Write("S0CON", Mode(kEight), 0);
  bench.Write("S0TBUF", 'H', 0);   // into the shift register at once
  bench.Write("S0TBUF", 'i', 10);  // waits in S0TBUF
  RunThrough(bench, 30000);
  // 'H': S0TIR at 9 x 1024 = 9216; its frame ends at 10240, where 'i'
  // moves into the shift register (S0TBIR) and its S0TIR follows 9216 later.
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"S0TBIC", 0}, {"S0TIC", 9216}, {"S0TBIC", 10240},
                                                        {"S0TIC", 19456}}));
  EXPECT_EQ(bench.console, (std::vector<SentByte>{{'H', 9216}, {'i', 19456}}));
  EXPECT_TRUE(bench.reports.empty());
}

TEST(Asc0, AStringFedFromTheBufferInterruptGoesOutBackToBack) {
  // A driver that writes the next character whenever S0TBIR comes: at
  // S0BG = 40h one bit is 2080 cycles and a frame 10 x 2080 = 20800, so
  // character k starts at k x 20800 and is shown 9 x 2080 = 18720 later.
  QuietBench bench;
  bench.Write("S0BG", 0x40, 0);
  bench.Write("S0CON", Mode(kEight), 0);
  const std::string text = "Hello\n";
  std::size_t next = 0;
  bench.Write("S0TBUF", static_cast<std::uint8_t>(text[next++]), 0);
  while (bench.NextEvent() != kNever) {
    const std::uint64_t cycle = bench.NextEvent();
    bench.RunUntil(cycle);
    for (const Request& r : bench.TakeRequests()) {
      if (r.name == "S0TBIC" && next < text.size()) bench.Write("S0TBUF", static_cast<std::uint8_t>(text[next++]), cycle);
    }
  }
  EXPECT_EQ(bench.ConsoleText(), text);
  ASSERT_EQ(bench.console.size(), text.size());
  for (std::size_t k = 0; k < text.size(); ++k) EXPECT_EQ(bench.console[k].cycle, k * 20800 + 18720) << k;
  EXPECT_TRUE(bench.reports.empty());
}

TEST(Asc0, WritingAFullBufferLosesTheWaitingByteAndSaysSo) {
  QuietBench bench;
  bench.Write("S0BG", 0x1F, 0);
  bench.Write("S0CON", Mode(kEight), 0);
  bench.Write("S0TBUF", 'a', 0);
  bench.Write("S0TBUF", 'b', 10);
  bench.Write("S0TBUF", 'c', 20);
  RunThrough(bench, 30000);
  EXPECT_EQ(bench.ConsoleText(), "ac");
  EXPECT_TRUE(bench.Reported("63h replaces 62h, which is lost"));
}

TEST(Asc0, NothingIsSentUntilTheBaudRateGeneratorRuns) {
  QuietBench bench;
  bench.Write("S0BG", 0x1F, 0);
  bench.Write("S0CON", Mode(kEight, false, false, false), 0);
  bench.Write("S0TBUF", 'x', 0);
  EXPECT_EQ(bench.NextEvent(), kNever);
  bench.Write("S0CON", Mode(kEight), 500);  // the frame starts here: S0TIR at 500 + 9216
  RunThrough(bench, 20000);
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"S0TBIC", 500}, {"S0TIC", 9716}}));
  EXPECT_EQ(bench.ConsoleText(), "x");
}

TEST(Asc0, SwitchingOffMidFrameAbandonsTheCharacter) {
  QuietBench bench;
  bench.Write("S0BG", 0x1F, 0);
  bench.Write("S0CON", Mode(kEight), 0);
  bench.Write("S0TBUF", 'x', 0);
  bench.Write("S0CON", Mode(kEight, false, false, false), 5000);
  RunThrough(bench, 100000);
  EXPECT_TRUE(bench.console.empty());
  EXPECT_EQ(bench.TakeRequests(), (std::vector<Request>{{"S0TBIC", 0}}));
  EXPECT_TRUE(bench.Reported("the character was abandoned"));
}

TEST(Asc0, ANewRateAppliesFromTheNextFrame) {
  QuietBench bench;
  bench.Write("S0BG", 0x1F, 0);
  bench.Write("S0CON", Mode(kEight), 0);
  bench.Write("S0TBUF", 'p', 0);
  bench.Write("S0BG", 0x00, 100);
  RunThrough(bench, 20000);
  bench.Write("S0TBUF", 'q', 20000);  // 32 cycles a bit now: S0TIR at 20000 + 9 x 32
  RunThrough(bench, 30000);
  EXPECT_EQ(bench.console, (std::vector<SentByte>{{'p', 9216}, {'q', 20288}}));
}

TEST(Asc0, TheReceiverAndTheSynchronousModeAreReportedAsNotModelled) {
  QuietBench sync;
  sync.Write("S0CON", Mode(kSynchronous), 0);
  EXPECT_TRUE(sync.Reported("only the asynchronous modes are modelled"));
  sync.Write("S0TBUF", 'z', 10);
  EXPECT_TRUE(sync.Reported("7Ah not sent"));
  sync.Write("S0TBUF", 'y', 20);
  sync.Write("S0CON", Mode(kSynchronous), 30);
  EXPECT_EQ(sync.reports.size(), 2u) << "once for the mode and once for the bytes it loses";
  RunThrough(sync, 100000);
  EXPECT_TRUE(sync.console.empty());
  EXPECT_TRUE(sync.TakeRequests().empty());

  QuietBench receiver;
  receiver.Write("S0CON", static_cast<std::uint16_t>(Mode(kEight) | (1u << 4)), 0);
  EXPECT_TRUE(receiver.Reported("the receiver is not modelled"));
}

TEST(Asc0, RegistersReadBackAsWritten) {
  QuietBench bench;
  bench.Write("S0BG", 0xFFFF, 0);
  EXPECT_EQ(bench.Read("S0BG", 0), 0x1FFF) << "S0BG holds 13 bits";
  bench.Write("S0CON", Mode(kEightParity, true), 0);
  EXPECT_EQ(bench.Read("S0CON", 0), Mode(kEightParity, true));
}

}  // namespace
}  // namespace agsi::cpu::peripherals::testing
