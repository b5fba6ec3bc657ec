// The ALU's results and flags at their edges (program alu_flags.asm). Each
// expected value is worked by hand from the instruction set manual's
// definition of the operation and its flags:
//   E: source operand is the lowest negative number (8000h, 80h)
//   Z: result zero (ADDC/SUBC: and Z was set before)
//   V: signed overflow (shifts right: a 1 was lost beyond the carry)
//   C: carry (ADD) / borrow (SUB, CMP, NEG) / last bit shifted out
//   N: most significant bit of the result
#include <vector>

#include "cpu_test_support.h"

namespace agsi::cpu::testing {
namespace {

struct Expected {
  const char* what;
  std::vector<std::uint16_t> words;  // the case's results in the order stored
};

const Expected kCases[] = {
    {"ADD 7FFFh+1 = 8000h: sign changed", {0x8000, N | V}},
    {"ADD FFFFh+1 = 0: carry out", {0x0000, C | Z}},
    {"ADD 8000h+8000h = 0: carry, overflow, E from 8000h", {0x0000, C | V | Z | E}},
    {"ADDC high word 1+0+carry = 2", {0x0002, 0}},
    {"ADDC 0+0 after Z set: Z stays", {0x0000, Z}},
    {"ADDC 0+0 after Z clear: Z stays clear", {0x0000, 0}},
    {"SUB 0-1 = FFFFh: borrow", {0xFFFF, N | C}},
    {"SUB 8000h-1 = 7FFFh: overflow", {0x7FFF, V}},
    {"SUB 7FFFh-FFFFh = 8000h", {0x8000, N | C | V}},
    {"SUBC 1-0-borrow = 0 after Z clear", {0x0000, 0}},
    {"CMP 5,5", {0x0005, Z}},
    {"NEG 8000h", {0x8000, N | C | V | E}},
    {"NEG 0", {0x0000, Z}},
    {"CPL FFFFh", {0x0000, Z}},
    {"CPL 8000h: E from the operand", {0x7FFF, E}},
    {"AND 0F0Fh,8000h", {0x0000, Z | E}},
    {"OR 0F0Fh,F000h", {0xFF0F, N}},
    {"XOR FFFFh,FFFFh", {0x0000, Z}},
    {"ADDB 7Fh+01h", {0x0080, N | V}},
    {"ADDB FFh+01h keeps the high byte", {0xAA00, C | Z}},
    {"SUBB 00h-80h", {0x0080, N | C | V | E}},
    {"NEGB RH1 = 80h", {0x8001, N | C | V | E}},
    {"CMPI1 5,#5 then R1+1", {0x0006, Z}},
    {"CMPD2 0,#1 then R1-2", {0xFFFE, N | C}},
    {"MUL -1*2: MDL, PSW, MDH", {0xFFFE, N, 0xFFFF}},
    {"MULU FFFFh*FFFFh = FFFE0001h", {0x0001, N | V, 0xFFFE}},
    {"MUL 100h*100h = 10000h", {0x0000, V, 0x0001}},
    {"DIV -7/2 = -3 rest -1", {0xFFFD, N, 0xFFFF}},
    {"DIVU by 0: V, MD kept", {0x5678, V, 0x1234}},
    {"DIVLU 10000h/2 = 8000h", {0x8000, N, 0x0000}},
    {"DIVL 10000h/2: quotient too large, MD kept", {0x0000, V, 0x0001}},
    {"DIVL -100003/10 = -10000 rest -3", {0xD8F0, N, 0xFFFD}},
    {"SHL 8001h,1", {0x0002, C}},
    {"SHR 7,2: a 1 lost beyond the carry", {0x0001, C | V}},
    {"SHR 4,2", {0x0001, 0}},
    {"ASHR 8000h,15", {0xFFFF, N}},
    {"ROL 8000h,1", {0x0001, C}},
    {"ROR 3,2 = C000h", {0xC000, N | C | V}},
    {"SHL by 0 clears C", {0x1234, 0}},
    {"PRIOR 1 = 15", {0x000F, 0}},
    {"PRIOR 0", {0x0000, Z}},
    {"MOV 8000h keeps V and C", {0x8000, N | C | V | E}},
    {"MOVBS 80h", {0xFF80, N | C | V}},
    {"MOVBZ 80h", {0x0080, C | V}},
    {"BSET of a 0 bit", {0x0008, Z}},
    {"BCLR of a 1 bit", {0x0000, N}},
    {"BAND 1,0", {0x0004, N | V}},
    {"BOR 0,1", {0x0006, N | V}},
    {"BXOR 1,1", {0x0002, C | V}},
    {"BCMP 0,0 changes nothing", {0x0002, Z}},
    {"BMOV from a 1 bit", {0x8002, N}},
    {"BMOVN from a 1 bit", {0x8000, N}},
    {"BFLDL FFFFh,#0Fh,#35h", {0xFFF5, N}},
    {"BFLDH FFF5h,#F0h,#00h", {0x0FF5, 0}},
    {"BFLDH/BFLDL to zero", {0x0000, Z}},
};

TEST(AluFlags, EachOperationAtItsEdges) {
  Board board("alu_flags");
  board.RunToEnd();
  int index = 0;
  for (const Expected& expected : kCases) {
    for (std::size_t i = 0; i < expected.words.size(); ++i, ++index) {
      EXPECT_EQ(board.Result(index), expected.words[i])
          << expected.what << ": word " << i << " (result " << index << ")";
    }
  }
  EXPECT_EQ(board.ResultCount(), index) << "the program stored a different number of results";
}

}  // namespace
}  // namespace agsi::cpu::testing
