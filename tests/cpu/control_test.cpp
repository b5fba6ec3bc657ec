// Jumps on every condition code, calls and returns of each kind, the
// stack, the context switch and the jumps on bits (program control.asm).
// The condition masks are worked by hand from the flags of each CMP and the
// manual's condition table; a set bit i means condition code i did NOT jump.
#include "cpu_test_support.h"

namespace agsi::cpu::testing {
namespace {

TEST(Control, ConditionsCallsStackAndBitJumps) {
  Board board("control");
  board.RunToEnd();
  struct Expected {
    std::uint16_t value;
    const char* why;
  };
  const Expected results[] = {
      // CMP 8000h,1 = 7FFFh: V (negative minus positive), no C, N, Z, E.
      // Not taken: Z, NV, N, C, SGT, SGE, ULE.
      {0xA564, "conditions after CMP 8000h,1"},
      // CMP 1,1 = 0: Z only. Not taken: NET, NZ, V, N, C, SGT, SLT, UGT.
      {0x555A, "conditions after CMP 1,1"},
      // CMP 1,8000h = 8001h: N, V, C (borrow), E (8000h). Not taken: NET
      // (E), Z, NV, NN, NC, SLE, SLT, UGT.
      {0x5AA6, "conditions after CMP 1,8000h"},
      {0x001F, "CALLR, CALLA, CALLI, CALLS, PCALL each once, CALLA cc_Z not"},
      {0x6666, "RETP restored the register PCALL pushed"},
      {0xFC00, "the stack pointer back at its reset value"},
      {0x0001, "CSP in segment 1 after JMPS"},
      {0x000C, "JBC and JNBS taken, JB and JNB not"},
      {0x0002, "JBC cleared bit 0, JNBS set bit 1"},
      {0x1234, "PUSH then POP"},
      {0xAAAA, "POP CP brought the first bank back"},
      {0x5555, "the second bank's R0 at FC40h"},
      {0x2222, "SCXT loaded the new value"},
      {0x1111, "SCXT pushed the old one"},
  };
  for (int i = 0; i < static_cast<int>(std::size(results)); ++i) {
    EXPECT_EQ(board.Result(i), results[i].value) << results[i].why;
  }
  EXPECT_EQ(board.ResultCount(), static_cast<int>(std::size(results)));
}

}  // namespace
}  // namespace agsi::cpu::testing
