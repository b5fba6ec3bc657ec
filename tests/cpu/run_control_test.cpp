// Running the core as the host does: reset values, instruction times and
// the clock, the stop conditions, breakpoints, watchpoints, the trace,
// re-decoding of changed code, access violations, IDLE ended by a
// plug-in's interrupt, and the host services that ask about the processor.
#include <vector>

#include "agsi.h"
#include "cpu_test_support.h"

namespace agsi::cpu::testing {
namespace {

TEST(RunControl, ResetValuesAreTheChipManuals) {
  Board board("power_down");
  const std::pair<const char*, std::uint16_t> expected[] = {
      {"SP", 0xFC00},   {"STKOV", 0xFA00}, {"STKUN", 0xFC00}, {"CP", 0xFC00}, {"DPP0", 0},
      {"DPP1", 1},      {"DPP2", 2},       {"DPP3", 3},       {"PSW", 0},     {"IP", 0},
      {"CSP", 0},       {"ONES", 0xFFFF},  {"ZEROS", 0},      {"MDC", 0},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(board.Reg(name), value) << name;
  EXPECT_FALSE(board.cpu.ReadRegister("NOSUCH").has_value());
}

// The base times are the instruction table's (2 cycles per instruction
// word, MUL 10, DIV 20, a taken JMPR 4 and one not taken 2) plus one bus
// cycle (2) for the external read:
//   MOV 2 + 3 x SUB 2 + 2 x JMPR taken 4 + JMPR not taken 2 + MOV 2 +
//   MUL 10 + DIVU 20 + MOV DPP0 4 + MOV R3,mem 4+2 + JMPR taken 4 = 64
TEST(RunControl, InstructionTimesAdvanceTheHostClock) {
  Board board("timing");
  ASSERT_EQ(board.sim.ExecuteCommand("MAP 0x010000, 0x01FFFF read|write"), 1u);
  board.RunToEnd();
  EXPECT_EQ(board.sim.Clock(), 64u);
  EXPECT_EQ(board.cpu.Instructions(), 13u);
  EXPECT_EQ(board.Reg("MDL"), 2u) << "4 / 2";
}

TEST(RunControl, EachStopSaysWhyAndWhere) {
  struct Case {
    const char* program;
    StopReason reason;
    std::uint32_t address;
  };
  const Case cases[] = {
      {"power_down", StopReason::kPowerDown, 0x0002},
      {"idle_forever", StopReason::kIdleForever, 0x0006},  // IDLE after DISWDT (4 bytes) and BSET (2)
      {"timing", StopReason::kJumpToSelf, 0x0014},
  };
  for (const Case& c : cases) {
    Board board(c.program);
    board.sim.ExecuteCommand("MAP 0x010000, 0x01FFFF read|write");
    const Stop stop = board.Run();
    EXPECT_EQ(stop.reason, c.reason) << c.program << ": " << stop.message;
    EXPECT_EQ(stop.address, c.address) << c.program;
  }
  Board board("timing");
  board.sim.ExecuteCommand("MAP 0x010000, 0x01FFFF read|write");
  EXPECT_EQ(board.Run().message, "program stopped at 00'0014 (JMPR cc_UC, 14h)");
}

TEST(RunControl, PowerDownLastsUntilAReset) {
  Board board("power_down");
  ASSERT_EQ(board.Run().reason, StopReason::kPowerDown);
  const std::uint64_t clock = board.sim.Clock();
  const std::uint64_t instructions = board.cpu.Instructions();
  const Stop again = board.Run();
  EXPECT_EQ(again.reason, StopReason::kPowerDown);
  EXPECT_EQ(again.address, 0x0002u);
  EXPECT_EQ(board.cpu.Instructions(), instructions) << "nothing ran";
  EXPECT_EQ(board.sim.Clock(), clock);
  board.cpu.Reset();
  EXPECT_EQ(board.Run().reason, StopReason::kPowerDown) << "after the reset the program runs to PWRDN again";
  EXPECT_EQ(board.cpu.Instructions(), 2u);
}

TEST(RunControl, ABudgetEndsTheRunWithoutAStop) {
  Board board("timing");
  board.sim.ExecuteCommand("MAP 0x010000, 0x01FFFF read|write");
  EXPECT_EQ(board.cpu.Step(2).reason, StopReason::kNone);
  EXPECT_EQ(board.cpu.ProgramCounter(), 0x0004u) << "after MOV and one SUB";
  EXPECT_EQ(board.cpu.Run(5).reason, StopReason::kNone);
  EXPECT_GE(board.sim.Clock(), 5u);
  EXPECT_LT(board.sim.Clock(), 5u + 4u) << "the instruction that crosses the budget completes, no more";
}

TEST(RunControl, BreakpointStopsBeforeItsInstructionAndRunsOnOverIt) {
  Board board("timing");
  board.sim.ExecuteCommand("MAP 0x010000, 0x01FFFF read|write");
  board.cpu.SetBreakpoint(0x0002, true);  // loop: SUB R1, #1
  std::vector<std::uint16_t> r1AtBreak;
  for (int i = 0; i < 3; ++i) {
    const Stop stop = board.Run();
    ASSERT_EQ(stop.reason, StopReason::kBreakpoint) << stop.message;
    EXPECT_EQ(stop.address, 0x0002u);
    r1AtBreak.push_back(board.Reg("R1"));
  }
  EXPECT_EQ(r1AtBreak, (std::vector<std::uint16_t>{3, 2, 1})) << "the loop body, once per pass";
  board.cpu.SetBreakpoint(0x0002, false);
  board.RunToEnd();
}

TEST(RunControl, WatchpointStopsAfterTheAccessingInstruction) {
  Board board("self_modifying");
  board.cpu.SetWatchpoint(0xF600, Cpu::Access::kWrite, true);
  const Stop first = board.Run();
  ASSERT_EQ(first.reason, StopReason::kWatchpoint) << first.message;
  EXPECT_EQ(first.address, 0x000Cu) << "MOV [R2], R1 wrote F600h";
  EXPECT_EQ(board.Word(0xF600), 0x11E0u) << "the write happened";
  board.cpu.SetWatchpoint(0xF600, Cpu::Access::kWrite, false);
  board.RunToEnd();
}

TEST(RunControl, ChangedCodeIsDecodedAfresh) {
  Board board("self_modifying");
  board.RunToEnd();
  EXPECT_EQ(board.Result(0), 1u);
  EXPECT_EQ(board.Result(1), 2u) << "the second call ran the rewritten MOV R1, #2";
}

TEST(RunControl, TraceSeesEachInstructionWithItsCycleAndText) {
  Board board("timing");
  board.sim.ExecuteCommand("MAP 0x010000, 0x01FFFF read|write");
  std::vector<std::string> lines;
  board.cpu.SetTrace([&](const TraceRecord& r) {
    lines.push_back(std::to_string(r.cycle) + " " + std::to_string(r.address) + " " + std::to_string(r.bytes.size()) +
                    " " + std::string(r.text));
  });
  board.RunToEnd();
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "0 0 2 MOV R1, #3h");
  EXPECT_EQ(lines[1], "2 2 2 SUB R1, #1h");
  EXPECT_EQ(lines[2], "4 4 2 JMPR cc_NZ, 2h");
  EXPECT_EQ(lines[3], "8 2 2 SUB R1, #1h") << "the taken jump took 4 cycles";
}

TEST(RunControl, AnUnmappedExternalWriteStopsNamingAddressAndInstruction) {
  Board board("violation");
  const Stop stop = board.Run();
  ASSERT_EQ(stop.reason, StopReason::kAccessViolation);
  EXPECT_EQ(stop.address, 0x0006u);
  EXPECT_NE(stop.message.find("0x020100"), std::string::npos) << stop.message;
  EXPECT_NE(stop.message.find("00'0006 (MOV 100h, R1)"), std::string::npos) << stop.message;
}

// A plug-in's interrupt source: its control register declared by the
// plug-in, requested from a timer callback through the services.
struct WakeObservation {
  std::uint32_t sleeping = 99;
  std::uint32_t programCounter = 0;
  std::uint32_t inInterrupt = 99;
  std::uint64_t routineCycle = 0;
  bool stopInstead = false;
};
WakeObservation observed;
constexpr std::uint32_t kPluginIc = 0xF1A0;

void AGSI_CDECL OnWakeTimer() {
  observed.sleeping = AgsiIsSleeping();
  observed.programCounter = AgsiGetProgramCounter();
  if (observed.stopInstead) {
    AgsiStopSimulator();
    return;
  }
  AgsiWriteSFR(kPluginIc, 0x80, 0x80);  // IR
}

TEST(RunControl, APluginsInterruptEndsIdleAndTheServicesTellTheState) {
  observed = {};
  Board board("idle_wake");
  ASSERT_EQ(board.sim.DefineSfr("KEYIC", kPluginIc, 0), 1u);
  EXPECT_EQ(AgsiDeclareInterrupt(0xFC, kPluginIc, "KEY"), 1u);
  EXPECT_EQ(AgsiDeclareInterrupt(0xFE, kPluginIc + 2, "BAD"), 0u) << "a vector must be 4 x a trap number";
  const uintptr_t timer = board.sim.CreateTimer(&OnWakeTimer);
  ASSERT_EQ(board.sim.SetTimer(timer, 1000), 1u);
  board.cpu.SetTrace([&](const TraceRecord& r) {
    if (r.address == 0xFC) {
      observed.routineCycle = r.cycle;
      observed.inInterrupt = AgsiIsInInterrupt();
    }
  });
  board.RunToEnd();
  EXPECT_EQ(observed.sleeping, 1u);
  EXPECT_EQ(observed.programCounter, 0x020Eu) << "the instruction after IDLE";
  EXPECT_EQ(observed.routineCycle, 1000u + 5u) << "the request at cycle 1000, the 5-cycle response";
  EXPECT_EQ(observed.inInterrupt, 1u);
  EXPECT_EQ(board.Reg("R3"), 0xBBu);
  EXPECT_EQ(board.Reg("R2"), 0xAAu) << "the program went on after IDLE";
  EXPECT_EQ(AgsiIsSleeping(), 0u);
  EXPECT_EQ(AgsiIsInInterrupt(), 0u);
}

TEST(RunControl, APluginsStopRequestEndsTheRun) {
  observed = {};
  observed.stopInstead = true;
  Board board("idle_wake");
  board.sim.DefineSfr("KEYIC", kPluginIc, 0);
  AgsiDeclareInterrupt(0xFC, kPluginIc, "KEY");
  board.sim.SetTimer(board.sim.CreateTimer(&OnWakeTimer), 1000);
  const Stop stop = board.Run();
  EXPECT_EQ(stop.reason, StopReason::kHostStop) << stop.message;
  EXPECT_EQ(board.sim.Clock(), 1000u);
}

}  // namespace
}  // namespace agsi::cpu::testing
