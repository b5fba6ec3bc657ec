// What the encoder refuses, and how it says so: every range error names the
// operand; jumps refuse odd and unreachable targets; an operand not yet
// known takes the longest form its syntax allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler_interface.h"
#include "operands.h"

namespace isa::testing {
namespace {

struct ErrorCase {
  const char* source;
  const char* mnemonic;
  std::vector<Operand> operands;
  std::uint32_t address;
  std::vector<std::string> messageParts;  // each must appear in the error
};

TEST(EncoderErrors, EachRefusalSaysWhichOperandAndWhy) {
  const std::vector<ErrorCase> cases = {
      {"MOV R1, #10000h", "MOV", {Rw(1), Imm(0x10000)}, 0, {"operand 2", "#data16", "out of range"}},
      {"MOV R1, #-8001h", "MOV", {Rw(1), Imm(-0x8001)}, 0, {"operand 2", "#data16"}},
      {"MOVB RL1, #100h", "MOVB", {Rl(1), Imm(0x100)}, 0, {"operand 2", "#data8"}},
      {"SHL R1, #16", "SHL", {Rw(1), Imm(16)}, 0, {"operand 2", "#data4"}},
      {"ADD R1, [R4]", "ADD", {Rw(1), Ind(4)}, 0, {"operand 2", "R0..R3"}},
      {"MOV R1, [R2+#10000h]", "MOV", {Rw(1), Idx(2, 0x10000)}, 0, {"operand 2", "[Rw+#data16]"}},
      {"MOV R1, 10000h", "MOV", {Rw(1), Dir(0x10000)}, 0, {"operand 2", "mem"}},
      {"MOV 0FFE0h, #1", "MOV", {Dir(0xFFE0), Imm(1)}, 0, {"operand 1", "short register"}},
      {"PUSH 0FE01h", "PUSH", {Dir(0xFE01)}, 0, {"operand 1", "short register"}},
      {"BSET 0FE00h.1", "BSET", {Bit(0xFE00, 1)}, 0, {"operand 1", "not bit-addressable"}},
      {"BSET P2.16", "BSET", {Bit(0xFFC0, 16)}, 0, {"operand 1", "bit position"}},
      {"BFLDL 0FC00h, #1, #1", "BFLDL", {Dir(0xFC00), Imm(1), Imm(1)}, 0, {"operand 1", "not bit-addressable"}},
      {"BFLDH P2, #1, #100h", "BFLDH", {Dir(0xFFC0), Imm(1), Imm(0x100)}, 0, {"operand 3", "#data8"}},
      {"TRAP #80h", "TRAP", {Imm(0x80)}, 0, {"operand 1", "#trap7"}},
      {"ATOMIC #0", "ATOMIC", {Imm(0)}, 0, {"operand 1", "#irang2"}},
      {"EXTR #5", "EXTR", {Imm(5)}, 0, {"operand 1", "#irang2"}},
      {"EXTP #400h, #1", "EXTP", {Imm(0x400), Imm(1)}, 0, {"operand 1", "#pag"}},
      {"EXTS #100h, #1", "EXTS", {Imm(0x100), Imm(1)}, 0, {"operand 1", "#seg"}},
      {"JMPS 100h, 0", "JMPS", {Dir(0x100), Dir(0)}, 0, {"operand 1", "seg"}},
      {"JMPS 1, 101h", "JMPS", {Dir(1), Dir(0x101)}, 0, {"operand 2", "odd"}},
      {"JMPR cc_UC, 101h @100h", "JMPR", {Cc(0), Dir(0x101)}, 0x100, {"operand 2", "odd"}},
      {"JMPR cc_UC, 202h @100h", "JMPR", {Cc(0), Dir(0x202)}, 0x100, {"operand 2", "out of reach"}},
      {"JMPR cc_UC, 0h @102h", "JMPR", {Cc(0), Dir(0x0)}, 0x102, {"operand 2", "out of reach"}},
      {"JB P2.0, 10000h @0FFF0h", "JB", {Bit(0xFFC0, 0), Dir(0x10000)}, 0xFFF0, {"operand 2", "segment"}},
      {"JMPA cc_UC, 10000h @0", "JMPA", {Cc(0), Dir(0x10000)}, 0, {"operand 2", "segment"}},
      {"CALLA cc_UC, 1001h", "CALLA", {Cc(0), Dir(0x1001)}, 0, {"operand 2", "odd"}},
  };
  for (const ErrorCase& c : cases) {
    const Encoding got = Encode(c.mnemonic, c.operands, c.address);
    EXPECT_EQ(got.length, 0) << c.source;
    for (const std::string& part : c.messageParts) {
      EXPECT_NE(got.error.find(part), std::string::npos) << c.source << ": '" << got.error << "' lacks '" << part << "'";
    }
  }
}

TEST(EncoderErrors, UnknownMnemonicsAndOperandFormsAreNamed) {
  Encoding got = Encode("MOVE", std::vector<Operand>{Rw(1), Rw(2)}, 0);
  EXPECT_EQ(got.length, 0);
  EXPECT_NE(got.error.find("unknown mnemonic MOVE"), std::string::npos) << got.error;

  got = Encode("mov", std::vector<Operand>{Imm(1), Rw(2)}, 0);
  EXPECT_EQ(got.length, 0);
  EXPECT_NE(got.error.find("MOV has no form taking #value, Rw"), std::string::npos) << got.error;

  got = Encode("NOP", std::vector<Operand>{Rw(1)}, 0);
  EXPECT_EQ(got.length, 0);
  EXPECT_FALSE(got.error.empty());

  EXPECT_TRUE(IsMnemonic("extpr"));
  EXPECT_TRUE(IsMnemonic("BFldH"));
  EXPECT_FALSE(IsMnemonic("JMP"));
  EXPECT_FALSE(IsMnemonic(""));
}

TEST(EncoderErrors, TheShortestFormIsChosenWhereSeveralFit) {
  // MOV Rw, #data4 (2 bytes) up to 15, then MOV reg, #data16 (4 bytes).
  EXPECT_EQ(Encode("MOV", std::vector<Operand>{Rw(4), Imm(15)}, 0).length, 2);
  EXPECT_EQ(Encode("MOV", std::vector<Operand>{Rw(4), Imm(16)}, 0).length, 4);
  // ADD Rw, #data3 up to 7, then ADD reg, #data16.
  EXPECT_EQ(Encode("ADD", std::vector<Operand>{Rw(4), Imm(7)}, 0).length, 2);
  EXPECT_EQ(Encode("ADD", std::vector<Operand>{Rw(4), Imm(8)}, 0).length, 4);
  // CMPD1 Rw, #data4 or #data16.
  EXPECT_EQ(Encode("CMPD1", std::vector<Operand>{Rw(4), Imm(-1)}, 0).length, 4);
}

TEST(EncoderErrors, AnOperandNotYetKnownTakesTheLongestFormWithoutRangeCheck) {
  Encoding got = Encode("MOV", std::vector<Operand>{Rw(4), Unknown(Imm(0))}, 0);
  EXPECT_EQ(got.length, 4) << got.error;
  got = Encode("ADD", std::vector<Operand>{Rw(4), Unknown(Imm(0))}, 0);
  EXPECT_EQ(got.length, 4) << got.error;
  // A forward jump whose target is not yet known: no reach check.
  got = Encode("JMPR", std::vector<Operand>{Cc(0), Unknown(Dir(0))}, 0x100);
  EXPECT_EQ(got.length, 2) << got.error;
  got = Encode("JB", std::vector<Operand>{Bit(0xFFC0, 1), Unknown(Dir(0))}, 0x100);
  EXPECT_EQ(got.length, 4) << got.error;
  // A known operand is still checked.
  got = Encode("JB", std::vector<Operand>{Bit(0xFE00, 1), Unknown(Dir(0))}, 0x100);
  EXPECT_EQ(got.length, 0);
  EXPECT_NE(got.error.find("operand 1"), std::string::npos) << got.error;
}

}  // namespace
}  // namespace isa::testing
