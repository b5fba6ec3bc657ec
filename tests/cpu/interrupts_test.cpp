// Interrupt priority and nesting (program interrupts.asm), as the manual's
// scheme orders them: the highest ILVL above the CPU level first, the
// higher GLVL among equal levels, a routine interrupted only by a higher
// level, the CPU level set to the source's ILVL, IR cleared on entry.
#include "cpu_test_support.h"

namespace agsi::cpu::testing {
namespace {

TEST(Interrupts, PriorityGroupLevelsAndNesting) {
  Board board("interrupts");
  board.RunToEnd();
  const std::uint16_t expected[] = {
      // 1: T3 (level 7) before T2 (level 5).
      0x3, 0x7000, 0x33, 0x2, 0x5000, 0x22,
      // 2: T2, then T3 interrupts it; T4 (level 7) waits for T3's end and
      // then interrupts T2 (level 5) before T2 goes on.
      0x2, 0x5000, 0x3, 0x7000, 0x33, 0x4, 0x7000, 0x44, 0x22,
      // 3: level 6 both: T4 (GLVL 2) before T2 (GLVL 1).
      0x4, 0x6000, 0x44, 0x2, 0x6000, 0x22,
      // T2IC and T4IC with IR cleared by the entries.
      0x59, 0x5A,
  };
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
    EXPECT_EQ(board.Result(i), expected[i]) << "result " << i;
  }
  EXPECT_EQ(board.ResultCount(), static_cast<int>(std::size(expected)));
  EXPECT_FALSE(board.cpu.InInterrupt());
}

}  // namespace
}  // namespace agsi::cpu::testing
