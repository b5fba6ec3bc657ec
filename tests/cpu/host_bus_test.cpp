// The core as a client of the host: the host's chip registers and external
// memory through the Simulator (so plug-in watches run), the reset a
// plug-in asks for, SRST, and ATOMIC holding off an interrupt.
#include "agsi.h"
#include "cpu_test_support.h"

namespace agsi::cpu::testing {
namespace {

int p2Writes = 0;
int deviceWrites = 0;
int deviceReads = 0;
void AGSI_CDECL OnP2Write() { ++p2Writes; }
void AGSI_CDECL OnDeviceWrite() { ++deviceWrites; }
void AGSI_CDECL OnDeviceRead() { ++deviceReads; }

TEST(HostBus, ChipRegistersAndExternalMemoryGoThroughTheHostsWatches) {
  p2Writes = deviceWrites = deviceReads = 0;
  Board board("host_registers");
  ASSERT_EQ(board.sim.ExecuteCommand("MAP 0x040000, 0x04FFFF read|write"), 1u);
  ASSERT_EQ(board.sim.SetWatchOnSfr(host::kP2, &OnP2Write, kAgsiWriteAccess), 1u);
  ASSERT_EQ(board.sim.SetWatchOnMemory(0x040000, 0x040001, &OnDeviceWrite, kAgsiWriteAccess), 1u);
  ASSERT_EQ(board.sim.SetWatchOnMemory(0x040000, 0x040001, &OnDeviceRead, kAgsiReadAccess), 1u);
  board.RunToEnd();
  EXPECT_EQ(p2Writes, 2) << "MOV P2 and MOVB P2";
  // P2 reads back the latch where DP2 makes a pin an output (low byte) and
  // the pull-ups elsewhere (no plug-in drives the pins).
  EXPECT_EQ(board.Reg("R1"), 0xFF34u);
  EXPECT_EQ(board.Reg("R3"), 0xFFABu) << "the byte write kept the latch's high byte";
  EXPECT_EQ(board.Reg("P2"), 0x12ABu) << "the latch";
  EXPECT_EQ(board.Word(0x040000), 0x5A5Au);
  EXPECT_EQ(board.Reg("R5"), 0x5A5Au);
  EXPECT_EQ(deviceWrites, 2) << "a word is two byte accesses on the host's bus";
  EXPECT_EQ(deviceReads, 2);
}

int resetsAsked = 0;
void AGSI_CDECL OnResetTimer() {
  ++resetsAsked;
  AgsiTriggerReset();
}

TEST(HostBus, APluginsResetRequestRestartsTheProgram) {
  resetsAsked = 0;
  Board board("reset_count");
  board.sim.SetTimer(board.sim.CreateTimer(&OnResetTimer), 1000);
  EXPECT_EQ(board.Run(5000).reason, StopReason::kNone);
  EXPECT_EQ(resetsAsked, 1);
  EXPECT_EQ(board.Word(0xF600), 2u) << "started at reset and again after the plug-in's reset";
}

TEST(HostBus, SoftwareResetStopsWithTheRegistersReset) {
  Board board("software_reset");
  const Stop stop = board.Run();
  EXPECT_EQ(stop.reason, StopReason::kSoftwareReset) << stop.message;
  EXPECT_EQ(stop.address, 0x000Cu) << "SRST after three four-byte instructions";
  EXPECT_EQ(board.Reg("DPP0"), 0u);
  EXPECT_EQ(board.Reg("SP"), 0xFC00u);
  EXPECT_EQ(board.cpu.ProgramCounter(), 0u);
}

TEST(HostBus, AtomicHoldsOffAnInterruptForItsInstructions) {
  Board board("atomic");
  board.RunToEnd();
  EXPECT_EQ(board.Result(0), 1u);
  EXPECT_EQ(board.Result(1), 0x99u) << "the routine after the three instructions";
  EXPECT_EQ(board.Result(2), 2u);
}

}  // namespace
}  // namespace agsi::cpu::testing
