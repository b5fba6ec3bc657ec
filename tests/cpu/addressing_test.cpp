// Each addressing mode (program addressing.asm): GPRs through CP, indirect
// with post-increment, pre-decrement and displacement, the short forms,
// reg/mem, bytes, the DPP pages, EXTP/EXTS across page and segment
// boundaries and EXTR's ESFR area. Expected values worked by hand.
#include "cpu_test_support.h"

namespace agsi::cpu::testing {
namespace {

TEST(Addressing, EachModeReachesTheWordTheManualNames) {
  Board board("addressing");
  ASSERT_EQ(board.sim.ExecuteCommand("MAP 0x010000, 0x02FFFF read|write"), 1u);
  board.RunToEnd();
  const std::uint16_t registers[] = {
      0xF606, 0x1111, 0xF602, 0x2222,  // [-R3]; [R4+] value and pointer; [R4+#2]
      0x2222, 0xF612, 0xF606,          // MOV [R7+],[R8] / [R7],[R8+]
      0x1112, 0xF602,                  // ADD R1,[R0+] / [R0]
      0x2232, 0x4454,                  // reg,mem and mem,reg
      0x1234, 0x1234, 0xF621,          // bytes
      0x1234, 0x5678,                  // EXTR: ESFR F100h, then SFR FF00h
      0x0007, 0xFFFF,                  // MDH by long address; ONES
      0x1111, 0x2222,                  // EXTPR and EXTSR reached the ESFRs
  };
  for (int i = 0; i < static_cast<int>(std::size(registers)); ++i) {
    EXPECT_EQ(board.Result(i), registers[i]) << "result " << i;
  }
  EXPECT_EQ(board.ResultCount(), static_cast<int>(std::size(registers)));

  struct External {
    std::uint32_t address;
    std::uint16_t value;
    const char* why;
  };
  const External external[] = {
      {0x010010, 0xABCD, "mem 0010h through DPP0 = 4"},
      {0x013FFE, 0xABCD, "the last word of page 4"},
      {0x018000, 0xBCDE, "4000h is DPP1's page 6"},
      {0x014020, 0x5501, "EXTP #5: first instruction"},
      {0x014022, 0x5501, "EXTP #5: second instruction"},
      {0x010024, 0x5501, "after EXTP: DPP0 again"},
      {0x020030, 0x0802, "EXTP R6 = 8"},
      {0x02FFFE, 0x0202, "EXTS #2 at FFFEh"},
      {0x020000, 0x0202, "EXTS #2: the offset wraps within segment 2"},
      {0x010000, 0x0404, "after EXTS: DPP0"},
      {0x014026, 0xA5A5, "EXTPR #5"},
      {0x021234, 0xA5A5, "EXTSR #2"},
  };
  for (const External& e : external) EXPECT_EQ(board.Word(e.address), e.value) << e.why;
  EXPECT_EQ(board.Word(0x030000), 0x0000) << "nothing may carry into segment 3";
}

}  // namespace
}  // namespace agsi::cpu::testing
