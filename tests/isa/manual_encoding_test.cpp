// Encodings worked out by hand from the instruction formats of the C166
// Family Instruction Set Manual, one or more of every format. Each case
// shows the manual's format line and how the fields fill it; the bytes
// are never taken from the code under test. Short register addresses:
// reg = (address - FE00h) / 2 (P2 = FFC0h -> E0h, PSW = FF10h -> 88h,
// CP = FE10h -> 08h), F0h + n for a GPR; bitoff = (address - FD00h) / 2 in
// RAM, 80h + (address - FF00h) / 2 in the SFR area (P2 -> E0h), F0h + n for
// a GPR. rel = (target - (address + length)) / 2. Byte registers: RLn = 2n,
// RHn = 2n + 1.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "assembler_interface.h"
#include "operands.h"

namespace isa::testing {
namespace {

struct ManualCase {
  const char* source;  // the instruction as written
  const char* mnemonic;
  std::vector<Operand> operands;
  std::uint32_t address;
  const char* bytes;  // worked by hand
};

const std::vector<ManualCase>& Cases() {
  static const std::vector<ManualCase> cases = {
      // Arithmetic group, word and byte.
      {"ADD R1, R2", "ADD", {Rw(1), Rw(2)}, 0, "00 12"},                          // 00 nm
      {"ADDB RL1, RH2", "ADDB", {Rl(1), Rh(2)}, 0, "01 25"},                      // 01 nm, RL1=2 RH2=5
      {"ADD R3, #5", "ADD", {Rw(3), Imm(5)}, 0, "08 35"},                         // 08 n:0###
      {"ADDCB RH7, #7", "ADDCB", {Rh(7), Imm(7)}, 0, "19 F7"},                    // 19 n:0###, RH7=15
      {"SUB R4, [R2]", "SUB", {Rw(4), Ind(2)}, 0, "28 4A"},                       // 28 n:10ii
      {"ADDC R4, [R3+]", "ADDC", {Rw(4), PostInc(3)}, 0, "18 4F"},                // 18 n:11ii
      {"SUBB RL0, [R1+]", "SUBB", {Rl(0), PostInc(1)}, 0, "29 0D"},               // 29 n:11ii
      {"AND R1, 0FA00h", "AND", {Rw(1), Dir(0xFA00)}, 0, "62 F1 00 FA"},          // 62 RR MM MM
      {"OR 0FA00h, R1", "OR", {Dir(0xFA00), Rw(1)}, 0, "74 F1 00 FA"},            // 74 RR MM MM
      {"XOR P2, #1234h", "XOR", {Dir(0xFFC0), Imm(0x1234)}, 0, "56 E0 34 12"},    // 56 RR ## ##
      {"ADD R1, #-1", "ADD", {Rw(1), Imm(-1)}, 0, "06 F1 FF FF"},                 // 06 RR ## ##
      {"CMPB RL0, #0AAh", "CMPB", {Rl(0), Imm(0xAA)}, 0, "47 F0 AA 00"},          // 47 RR ## xx
      {"SUBCB 0FA01h, RH0", "SUBCB", {Dir(0xFA01), Rh(0)}, 0, "35 F1 01 FA"},     // 35 RR MM MM
      {"CMP R2, DPP3", "CMP", {Rw(2), Dir(0xFE06)}, 0, "42 F2 06 FE"},            // 42 RR MM MM
      // Compare and step, multiply, divide, one-operand, shifts, PRIOR.
      {"CMPD1 R3, #5", "CMPD1", {Rw(3), Imm(5)}, 0, "A0 53"},                     // A0 #n
      {"CMPI1 R3, #1234h", "CMPI1", {Rw(3), Imm(0x1234)}, 0, "86 F3 34 12"},      // 86 Fn ## ##
      {"CMPI2 R3, 0FA00h", "CMPI2", {Rw(3), Dir(0xFA00)}, 0, "92 F3 00 FA"},      // 92 Fn MM MM
      {"CMPD2 R15, #0Fh", "CMPD2", {Rw(15), Imm(15)}, 0, "B0 FF"},                // B0 #n
      {"MUL R1, R2", "MUL", {Rw(1), Rw(2)}, 0, "0B 12"},                          // 0B nm
      {"MULU R14, R15", "MULU", {Rw(14), Rw(15)}, 0, "1B EF"},                    // 1B nm
      {"DIV R4", "DIV", {Rw(4)}, 0, "4B 44"},                                     // 4B nn
      {"DIVLU R15", "DIVLU", {Rw(15)}, 0, "7B FF"},                               // 7B nn
      {"CPL R3", "CPL", {Rw(3)}, 0, "91 30"},                                     // 91 n0
      {"NEGB RH1", "NEGB", {Rh(1)}, 0, "A1 30"},                                  // A1 n0, RH1=3
      {"SHL R2, #4", "SHL", {Rw(2), Imm(4)}, 0, "5C 42"},                         // 5C #n
      {"ROR R1, R2", "ROR", {Rw(1), Rw(2)}, 0, "2C 12"},                          // 2C nm
      {"ASHR R0, #0Fh", "ASHR", {Rw(0), Imm(15)}, 0, "BC F0"},                    // BC #n
      {"PRIOR R1, R2", "PRIOR", {Rw(1), Rw(2)}, 0, "2B 12"},                      // 2B nm
      // Moves.
      {"MOV R1, #3", "MOV", {Rw(1), Imm(3)}, 0, "E0 31"},                         // E0 #n
      {"MOV R2, #1234h", "MOV", {Rw(2), Imm(0x1234)}, 0, "E6 F2 34 12"},          // E6 RR ## ##
      {"MOVB RH3, #0FFh", "MOVB", {Rh(3), Imm(0xFF)}, 0, "E7 F7 FF 00"},          // E7 RR ## xx
      {"MOV R1, [R2+#1234h]", "MOV", {Rw(1), Idx(2, 0x1234)}, 0, "D4 12 34 12"},  // D4 nm ## ##
      {"MOV [R3+#0FFFEh], R4", "MOV", {Idx(3, 0xFFFE), Rw(4)}, 0, "C4 43 FE FF"}, // C4 nm ## ##
      {"MOV [R3+#-2], R4", "MOV", {Idx(3, -2), Rw(4)}, 0, "C4 43 FE FF"},
      {"MOVB RL1, [R2+#2]", "MOVB", {Rl(1), Idx(2, 2)}, 0, "F4 22 02 00"},        // F4 nm ## ##
      {"MOVB [R0+#0], RH0", "MOVB", {Idx(0, 0), Rh(0)}, 0, "E4 10 00 00"},        // E4 nm ## ##
      {"MOV [-R0], R5", "MOV", {PreDec(0), Rw(5)}, 0, "88 50"},                   // 88 nm
      {"MOVB [-R15], RH7", "MOVB", {PreDec(15), Rh(7)}, 0, "89 FF"},              // 89 nm
      {"MOV R1, [R2+]", "MOV", {Rw(1), PostInc(2)}, 0, "98 12"},                  // 98 nm
      {"MOV R1, [R2]", "MOV", {Rw(1), Ind(2)}, 0, "A8 12"},                       // A8 nm
      {"MOV [R1], R2", "MOV", {Ind(1), Rw(2)}, 0, "B8 21"},                       // B8 nm (n = source)
      {"MOVB [R2], RL1", "MOVB", {Ind(2), Rl(1)}, 0, "B9 22"},                    // B9 nm
      {"MOV [R1], [R2]", "MOV", {Ind(1), Ind(2)}, 0, "C8 12"},                    // C8 nm
      {"MOV [R1+], [R2]", "MOV", {PostInc(1), Ind(2)}, 0, "D8 12"},               // D8 nm
      {"MOVB [R1], [R2+]", "MOVB", {Ind(1), PostInc(2)}, 0, "E9 12"},             // E9 nm
      {"MOV [R3], 0FE00h", "MOV", {Ind(3), Dir(0xFE00)}, 0, "84 03 00 FE"},       // 84 0n MM MM
      {"MOV 0C000h, [R7]", "MOV", {Dir(0xC000), Ind(7)}, 0, "94 07 00 C0"},       // 94 0n MM MM
      {"MOVB [R1], 0C001h", "MOVB", {Ind(1), Dir(0xC001)}, 0, "A4 01 01 C0"},     // A4 0n MM MM
      {"MOV P2, R1", "MOV", {Dir(0xFFC0), Rw(1)}, 0, "F6 F1 C0 FF"},              // F6 RR MM MM
      {"MOV R1, DPP0", "MOV", {Rw(1), Dir(0xFE00)}, 0, "F2 F1 00 FE"},            // F2 RR MM MM
      {"MOV R0, ODP2", "MOV", {Rw(0), Dir(0xF1C2)}, 0, "F2 F0 C2 F1"},            // ESFR by long address
      {"MOVB RL2, 0FA00h", "MOVB", {Rl(2), Dir(0xFA00)}, 0, "F3 F4 00 FA"},       // F3 RR MM MM
      {"MOV ODP2, #1 (in EXTR)", "MOV", {Dir(0xF1C2), Imm(1)}, 0, "E6 E1 01 00"}, // (F1C2h-F000h)/2 = E1h
      {"MOVBZ R1, RL2", "MOVBZ", {Rw(1), Rl(2)}, 0, "C0 41"},                     // C0 mn
      {"MOVBS R3, 0FA00h", "MOVBS", {Rw(3), Dir(0xFA00)}, 0, "D2 F3 00 FA"},      // D2 RR MM MM
      {"MOVBZ 0FA00h, RH0", "MOVBZ", {Dir(0xFA00), Rh(0)}, 0, "C5 F1 00 FA"},     // C5 RR MM MM
      // Bits: in the SFR area, in bit-addressable RAM, in a GPR.
      {"BSET P2.3", "BSET", {Bit(0xFFC0, 3)}, 0, "3F E0"},                        // qF QQ
      {"BCLR 0FD10h.15", "BCLR", {Bit(0xFD10, 15)}, 0, "FE 08"},                  // qE QQ
      {"BSET R3.0", "BSET", {RegBit(3, 0)}, 0, "0F F3"},
      {"BCLR PSW.11", "BCLR", {Bit(0xFF10, 11)}, 0, "BE 88"},
      {"BMOV 0FD00h.1, P2.2", "BMOV", {Bit(0xFD00, 1), Bit(0xFFC0, 2)}, 0, "4A E0 00 21"},  // 4A QQ ZZ qz
      {"BAND R1.15, 0FDFEh.0", "BAND", {RegBit(1, 15), Bit(0xFDFE, 0)}, 0, "6A 7F F1 0F"},
      {"BXOR P8.7, R0.1", "BXOR", {Bit(0xFFD4, 7), RegBit(0, 1)}, 0, "7A F0 EA 17"},
      {"BFLDL P2, #0Fh, #5", "BFLDL", {Dir(0xFFC0), Imm(0x0F), Imm(0x05)}, 0, "0A E0 0F 05"},  // 0A QQ @@ ##
      {"BFLDH 0FD02h, #0F0h, #30h", "BFLDH", {Dir(0xFD02), Imm(0xF0), Imm(0x30)}, 0, "1A 01 30 F0"},  // 1A QQ ## @@
      {"BFLDL R2, #1, #1", "BFLDL", {Rw(2), Imm(1), Imm(1)}, 0, "0A F2 01 01"},
      // Jumps on bits: rel counts words from the end of the 4-byte instruction.
      {"JB P2.3, 110h @100h", "JB", {Bit(0xFFC0, 3), Dir(0x110)}, 0x100, "8A E0 06 30"},        // 8A QQ rr q0
      {"JBC R3.5, 1F0h @200h", "JBC", {RegBit(3, 5), Dir(0x1F0)}, 0x200, "AA F3 F6 50"},        // rel -10
      {"JNB 0FD00h.0, 184h @100h", "JNB", {Bit(0xFD00, 0), Dir(0x184)}, 0x100, "9A 00 40 00"},  // rel +64
      {"JNBS 0FDFEh.15, 1000h @1000h", "JNBS", {Bit(0xFDFE, 15), Dir(0x1000)}, 0x1000, "BA 7F FE F0"},
      // Jumps and calls.
      {"JMPR cc_Z, 0FEh @100h", "JMPR", {Cc(2), Dir(0xFE)}, 0x100, "2D FE"},     // cD rr
      {"JMPR cc_UC, 10010h @10000h", "JMPR", {Cc(0), Dir(0x10010)}, 0x10000, "0D 07"},
      {"JMPR cc_ULE, 200h @100h", "JMPR", {Cc(15), Dir(0x200)}, 0x100, "FD 7F"},  // rel +127
      {"JMPR cc_NET, 80h @100h", "JMPR", {Cc(1), Dir(0x80)}, 0x100, "1D BF"},     // rel -65
      {"JMPA cc_UC, 1234h", "JMPA", {Cc(0), Dir(0x1234)}, 0, "EA 00 34 12"},     // EA c0 MM MM
      {"JMPA cc_SGT, 23456h @20000h", "JMPA", {Cc(10), Dir(0x23456)}, 0x20000, "EA A0 56 34"},
      {"JMPI cc_UC, [R2]", "JMPI", {Cc(0), Ind(2)}, 0, "9C 02"},                 // 9C cn
      {"JMPS 2, 3456h", "JMPS", {Dir(2), Dir(0x3456)}, 0, "FA 02 56 34"},        // FA SS MM MM
      {"CALLS 0FFh, 0", "CALLS", {Dir(0xFF), Dir(0)}, 0, "DA FF 00 00"},         // DA SS MM MM
      {"CALLA cc_NZ, 2000h", "CALLA", {Cc(3), Dir(0x2000)}, 0, "CA 30 00 20"},   // CA c0 MM MM
      {"CALLI cc_ULE, [R5]", "CALLI", {Cc(15), Ind(5)}, 0, "AB F5"},             // AB cn
      {"CALLR 380h @300h", "CALLR", {Dir(0x380)}, 0x300, "BB 3F"},               // BB rr
      {"PCALL R1, 1000h", "PCALL", {Rw(1), Dir(0x1000)}, 0, "E2 F1 00 10"},      // E2 RR MM MM
      {"TRAP #10h", "TRAP", {Imm(0x10)}, 0, "9B 20"},                            // 9B t:ttt0
      {"TRAP #7Fh", "TRAP", {Imm(0x7F)}, 0, "9B FE"},
      {"RET", "RET", {}, 0, "CB 00"},
      {"RETS", "RETS", {}, 0, "DB 00"},
      {"RETI", "RETI", {}, 0, "FB 88"},
      {"RETP R5", "RETP", {Rw(5)}, 0, "EB F5"},                                  // EB RR
      // Stack and context.
      {"PUSH R1", "PUSH", {Rw(1)}, 0, "EC F1"},                                  // EC RR
      {"POP PSW", "POP", {Dir(0xFF10)}, 0, "FC 88"},                             // FC RR
      {"SCXT CP, #0FC00h", "SCXT", {Dir(0xFE10), Imm(0xFC00)}, 0, "C6 08 00 FC"},  // C6 RR ## ##
      {"SCXT R1, 0FA00h", "SCXT", {Rw(1), Dir(0xFA00)}, 0, "D6 F1 00 FA"},       // D6 RR MM MM
      // Atomic and extended sequences, with their counts (#irang2 - 1 in bits 5-4).
      {"ATOMIC #2", "ATOMIC", {Imm(2)}, 0, "D1 10"},                             // D1 :00##-0
      {"EXTR #4", "EXTR", {Imm(4)}, 0, "D1 B0"},                                 // D1 :10##-0
      {"EXTP R5, #3", "EXTP", {Rw(5), Imm(3)}, 0, "DC 65"},                      // DC :01##-m
      {"EXTSR R1, #2", "EXTSR", {Rw(1), Imm(2)}, 0, "DC 91"},                    // DC :10##-m
      {"EXTS R15, #1", "EXTS", {Rw(15), Imm(1)}, 0, "DC 0F"},                    // DC :00##-m
      {"EXTPR R0, #4", "EXTPR", {Rw(0), Imm(4)}, 0, "DC F0"},                    // DC :11##-m
      {"EXTP #3FFh, #1", "EXTP", {Imm(0x3FF), Imm(1)}, 0, "D7 40 FF 03"},        // D7 :01##-0 pp 0:00pp
      {"EXTS #12h, #4", "EXTS", {Imm(0x12), Imm(4)}, 0, "D7 30 12 00"},          // D7 :00##-0 ss 00
      {"EXTPR #5, #2", "EXTPR", {Imm(5), Imm(2)}, 0, "D7 D0 05 00"},             // D7 :11##-0 pp 0:00pp
      {"EXTSR #0FFh, #3", "EXTSR", {Imm(0xFF), Imm(3)}, 0, "D7 A0 FF 00"},       // D7 :10##-0 ss 00
      // System control.
      {"NOP", "NOP", {}, 0, "CC 00"},
      {"SRST", "SRST", {}, 0, "B7 48 B7 B7"},
      {"IDLE", "IDLE", {}, 0, "87 78 87 87"},
      {"PWRDN", "PWRDN", {}, 0, "97 68 97 97"},
      {"SRVWDT", "SRVWDT", {}, 0, "A7 58 A7 A7"},
      {"DISWDT", "DISWDT", {}, 0, "A5 5A A5 A5"},
      {"EINIT", "EINIT", {}, 0, "B5 4A B5 B5"},
  };
  return cases;
}

TEST(ManualEncoding, EveryFormatGivesTheBytesWorkedOutFromTheManual) {
  for (const ManualCase& c : Cases()) {
    const Encoding got = Encode(c.mnemonic, c.operands, c.address);
    EXPECT_EQ(HexBytes(got.bytes, got.length), c.bytes) << c.source << " (error: " << got.error << ")";
  }
}

TEST(ManualEncoding, TheBytesDisassembleToTextThatNamesTheSameInstruction) {
  // Decoding the hand-worked bytes gives the mnemonic back and the same
  // length; a few texts are checked in full as the canonical syntax.
  for (const ManualCase& c : Cases()) {
    std::vector<std::uint8_t> bytes;
    std::istringstream text(c.bytes);
    for (unsigned byte = 0; text >> std::hex >> byte;) bytes.push_back(static_cast<std::uint8_t>(byte));
    const Disassembly d = DisassembleOne(bytes, c.address);
    EXPECT_EQ(d.length, bytes.size()) << c.source;
    EXPECT_EQ(d.text.rfind(c.mnemonic, 0), 0u) << c.source << " gave " << d.text;
  }
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> texts = {
      {{0x3F, 0xE0}, "BSET P2.3"},
      {{0xFE, 0x08}, "BCLR 0FD10h.15"},
      {{0x0F, 0xF3}, "BSET R3.0"},
      {{0xD4, 0x12, 0x34, 0x12}, "MOV R1, [R2+#1234h]"},
      {{0x89, 0xFF}, "MOVB [-R15], RH7"},
      {{0x2D, 0xFE}, "JMPR cc_Z, 0FEh"},
      {{0xFA, 0x02, 0x56, 0x34}, "JMPS 2h, 3456h"},
      {{0x1A, 0x01, 0x30, 0xF0}, "BFLDH 0FD02h, #0F0h, #30h"},
      {{0xD7, 0x40, 0xFF, 0x03}, "EXTP #3FFh, #1h"},
      {{0xFC, 0x88}, "POP PSW"},
  };
  for (const auto& [bytes, text] : texts) EXPECT_EQ(DisassembleOne(bytes, 0x100).text, text);
}

}  // namespace
}  // namespace isa::testing
