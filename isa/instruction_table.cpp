// The instruction table. Each entry is written as the manual's "format"
// line reads: the opcode byte, then what the following bytes hold. Notation
// in the comments: n, m = 4-bit register fields; RR = 8-bit reg; MM MM =
// 16-bit mem or caddr (low byte first); ## = immediate; QQ, ZZ = bitoff;
// q, z = bit position; rr = 8-bit rel; c = condition; xx = ignored byte.
//
// Choices where the manual leaves room:
// - Bytes marked "xx" (byte 3 of ADDB..ORB/MOVB reg,#data8) are ignored by
//   the CPU: the decoder accepts any value there, the encoder writes 00h.
//   Such bytes are a valid instruction but not the assembler's own
//   encoding; the disassembler then writes them as data (see disassembler).
// - The cycle counts are the minimum from on-chip memory (2 per instruction
//   word; MUL/MULU 10, DIV/DIVU/DIVL/DIVLU 20; branches as taken). Wait
//   states, external bus and pipeline effects are the core's business.
// - CMP and CMPB have no "mem, reg" form (opcodes 44h/45h are not used).
#include "instruction_table.h"

#include <cstddef>

namespace isa {
namespace {

using K = OperandKind;
using S = Slot;

constexpr OperandLayout O(OperandKind kind, Slot slot, Slot slot2 = Slot::kNone) { return {kind, slot, slot2}; }

// Fixed bits beyond the opcode byte.
struct Fixed {
  std::uint8_t mask1 = 0, value1 = 0, mask2 = 0, value2 = 0, mask3 = 0, value3 = 0;
};

constexpr Form F(Op op, std::string_view mnemonic, std::uint8_t opcode, std::uint8_t length, Fixed fixed,
                 OperandLayout a = {}, OperandLayout b = {}, OperandLayout c = {}, std::uint8_t opcodeMask = 0xFF) {
  return Form{op,
              mnemonic,
              length,
              static_cast<std::uint8_t>(length),  // 2 cycles per instruction word: 2 or 4
              {opcodeMask, fixed.mask1, fixed.mask2, fixed.mask3},
              {static_cast<std::uint8_t>(opcode & opcodeMask), fixed.value1, fixed.value2, fixed.value3},
              {a, b, c}};
}

constexpr Form WithCycles(Form form, std::uint8_t cycles) {
  form.cycles = cycles;
  return form;
}

constexpr std::size_t kCapacity = 256;

struct Table {
  std::array<Form, kCapacity> forms{};
  std::size_t count = 0;
  constexpr void Add(const Form& form) { forms[count++] = form; }
};

// ADD..OR: the eight arithmetic/logic operations share one layout, word
// forms at even and byte forms at odd opcodes from `base`.
constexpr void AddArithmetic(Table& t, std::uint8_t base, Op word, std::string_view wordName, Op byte,
                             std::string_view byteName, bool hasMemReg) {
  const auto b = [base](int offset) { return static_cast<std::uint8_t>(base + offset); };
  // x0 nm: Rwn, Rwm
  t.Add(F(word, wordName, b(0), 2, {}, O(K::kRw, S::kHi1), O(K::kRw, S::kLo1)));
  // x8 n:0### : Rwn, #data3;  x8 n:10ii : Rwn, [Rwi];  x8 n:11ii : Rwn, [Rwi+]
  t.Add(F(word, wordName, b(8), 2, {0x08, 0x00}, O(K::kRw, S::kHi1), O(K::kData3, S::kLo1x3)));
  t.Add(F(word, wordName, b(8), 2, {0x0C, 0x08}, O(K::kRw, S::kHi1), O(K::kIndirect2, S::kLo1x2)));
  t.Add(F(word, wordName, b(8), 2, {0x0C, 0x0C}, O(K::kRw, S::kHi1), O(K::kPostInc2, S::kLo1x2)));
  // x2 RR MM MM: reg, mem;  x4 RR MM MM: mem, reg;  x6 RR ## ##: reg, #data16
  t.Add(F(word, wordName, b(2), 4, {}, O(K::kRegWord, S::kByte1), O(K::kMem, S::kWord2)));
  if (hasMemReg) t.Add(F(word, wordName, b(4), 4, {}, O(K::kMem, S::kWord2), O(K::kRegWord, S::kByte1)));
  t.Add(F(word, wordName, b(6), 4, {}, O(K::kRegWord, S::kByte1), O(K::kData16, S::kWord2)));

  t.Add(F(byte, byteName, b(1), 2, {}, O(K::kRb, S::kHi1), O(K::kRb, S::kLo1)));
  t.Add(F(byte, byteName, b(9), 2, {0x08, 0x00}, O(K::kRb, S::kHi1), O(K::kData3, S::kLo1x3)));
  t.Add(F(byte, byteName, b(9), 2, {0x0C, 0x08}, O(K::kRb, S::kHi1), O(K::kIndirect2, S::kLo1x2)));
  t.Add(F(byte, byteName, b(9), 2, {0x0C, 0x0C}, O(K::kRb, S::kHi1), O(K::kPostInc2, S::kLo1x2)));
  t.Add(F(byte, byteName, b(3), 4, {}, O(K::kRegByte, S::kByte1), O(K::kMem, S::kWord2)));
  if (hasMemReg) t.Add(F(byte, byteName, b(5), 4, {}, O(K::kMem, S::kWord2), O(K::kRegByte, S::kByte1)));
  // x7 RR ## xx: reg, #data8 (byte 3 ignored)
  t.Add(F(byte, byteName, b(7), 4, {}, O(K::kRegByte, S::kByte1), O(K::kData8, S::kByte2)));
}

// CMPD1/CMPD2/CMPI1/CMPI2: x0 #n: Rwn, #data4;  x6 Fn ## ##: Rwn, #data16;
// x2 Fn MM MM: Rwn, mem.
constexpr void AddCompareAndStep(Table& t, std::uint8_t base, Op op, std::string_view name) {
  t.Add(F(op, name, base, 2, {}, O(K::kRw, S::kLo1), O(K::kData4, S::kHi1)));
  t.Add(F(op, name, static_cast<std::uint8_t>(base + 6), 4, {0xF0, 0xF0}, O(K::kRw, S::kLo1), O(K::kData16, S::kWord2)));
  t.Add(F(op, name, static_cast<std::uint8_t>(base + 2), 4, {0xF0, 0xF0}, O(K::kRw, S::kLo1), O(K::kMem, S::kWord2)));
}

// Shifts and rotates: xC nm: Rwn, Rwm;  (x+1)C #n: Rwn, #data4.
constexpr void AddShift(Table& t, std::uint8_t base, Op op, std::string_view name) {
  t.Add(F(op, name, base, 2, {}, O(K::kRw, S::kHi1), O(K::kRw, S::kLo1)));
  t.Add(F(op, name, static_cast<std::uint8_t>(base + 0x10), 2, {}, O(K::kRw, S::kLo1), O(K::kData4, S::kHi1)));
}

// The two-bit operations: xA QQ ZZ qz: bitaddrZ.z, bitaddrQ.q.
constexpr void AddBitPair(Table& t, std::uint8_t opcode, Op op, std::string_view name) {
  t.Add(F(op, name, opcode, 4, {}, O(K::kBitAddr, S::kByte2, S::kLo3), O(K::kBitAddr, S::kByte1, S::kHi3)));
}

// Jumps on a bit: xA QQ rr q0: bitaddrQ.q, rel.
constexpr void AddBitJump(Table& t, std::uint8_t opcode, Op op, std::string_view name) {
  t.Add(F(op, name, opcode, 4, {0, 0, 0, 0, 0x0F, 0x00}, O(K::kBitAddr, S::kByte1, S::kHi3), O(K::kRel, S::kByte2)));
}

// The MOV family's register-indirect forms, word at `opcode`, byte at +1.
constexpr void AddMoveWordByte(Table& t, std::uint8_t opcode, std::uint8_t length, Fixed fixed, OperandLayout wa,
                               OperandLayout wb, OperandLayout ba, OperandLayout bb) {
  t.Add(F(Op::kMov, "MOV", opcode, length, fixed, wa, wb));
  t.Add(F(Op::kMovb, "MOVB", static_cast<std::uint8_t>(opcode + 1), length, fixed, ba, bb));
}

// EXTS/EXTP/EXTSR/EXTPR: DC :ss##-m: Rwm, #irang2;  D7 :ss##-0 ...: #seg/#pag, #irang2.
constexpr void AddExtend(Table& t, std::uint8_t selector, Op op, std::string_view name, bool page) {
  t.Add(F(op, name, 0xDC, 2, {0xC0, selector}, O(K::kRw, S::kLo1), O(K::kIrang2, S::kIrangBits)));
  if (page) {
    // D7 :01##-0 pp 0:00pp
    t.Add(F(op, name, 0xD7, 4, {0xCF, selector, 0x00, 0x00, 0xFC, 0x00}, O(K::kPagImm, S::kPag10),
            O(K::kIrang2, S::kIrangBits)));
  } else {
    // D7 :00##-0 ss 00
    t.Add(F(op, name, 0xD7, 4, {0xCF, selector, 0x00, 0x00, 0xFF, 0x00}, O(K::kSegImm, S::kByte2),
            O(K::kIrang2, S::kIrangBits)));
  }
}

// A fixed four-byte instruction (SRST, IDLE, ...): op b1 op op.
constexpr Form Fixed4(Op op, std::string_view name, std::uint8_t opcode, std::uint8_t second) {
  return F(op, name, opcode, 4, {0xFF, second, 0xFF, opcode, 0xFF, opcode});
}

constexpr Table BuildTable() {
  Table t;
  AddArithmetic(t, 0x00, Op::kAdd, "ADD", Op::kAddb, "ADDB", true);
  AddArithmetic(t, 0x10, Op::kAddc, "ADDC", Op::kAddcb, "ADDCB", true);
  AddArithmetic(t, 0x20, Op::kSub, "SUB", Op::kSubb, "SUBB", true);
  AddArithmetic(t, 0x30, Op::kSubc, "SUBC", Op::kSubcb, "SUBCB", true);
  AddArithmetic(t, 0x40, Op::kCmp, "CMP", Op::kCmpb, "CMPB", false);
  AddArithmetic(t, 0x50, Op::kXor, "XOR", Op::kXorb, "XORB", true);
  AddArithmetic(t, 0x60, Op::kAnd, "AND", Op::kAndb, "ANDB", true);
  AddArithmetic(t, 0x70, Op::kOr, "OR", Op::kOrb, "ORB", true);

  AddCompareAndStep(t, 0x80, Op::kCmpi1, "CMPI1");
  AddCompareAndStep(t, 0x90, Op::kCmpi2, "CMPI2");
  AddCompareAndStep(t, 0xA0, Op::kCmpd1, "CMPD1");
  AddCompareAndStep(t, 0xB0, Op::kCmpd2, "CMPD2");

  // Multiply and divide: 0B nm MUL Rwn, Rwm; 1B nm MULU; 4B nn DIV Rwn; ...
  t.Add(WithCycles(F(Op::kMul, "MUL", 0x0B, 2, {}, O(K::kRw, S::kHi1), O(K::kRw, S::kLo1)), 10));
  t.Add(WithCycles(F(Op::kMulu, "MULU", 0x1B, 2, {}, O(K::kRw, S::kHi1), O(K::kRw, S::kLo1)), 10));
  t.Add(WithCycles(F(Op::kDiv, "DIV", 0x4B, 2, {}, O(K::kRw, S::kBoth1)), 20));
  t.Add(WithCycles(F(Op::kDivu, "DIVU", 0x5B, 2, {}, O(K::kRw, S::kBoth1)), 20));
  t.Add(WithCycles(F(Op::kDivl, "DIVL", 0x6B, 2, {}, O(K::kRw, S::kBoth1)), 20));
  t.Add(WithCycles(F(Op::kDivlu, "DIVLU", 0x7B, 2, {}, O(K::kRw, S::kBoth1)), 20));

  // 91 n0 CPL Rwn; B1 n0 CPLB Rbn; 81 n0 NEG Rwn; A1 n0 NEGB Rbn
  t.Add(F(Op::kCpl, "CPL", 0x91, 2, {0x0F, 0x00}, O(K::kRw, S::kHi1)));
  t.Add(F(Op::kCplb, "CPLB", 0xB1, 2, {0x0F, 0x00}, O(K::kRb, S::kHi1)));
  t.Add(F(Op::kNeg, "NEG", 0x81, 2, {0x0F, 0x00}, O(K::kRw, S::kHi1)));
  t.Add(F(Op::kNegb, "NEGB", 0xA1, 2, {0x0F, 0x00}, O(K::kRb, S::kHi1)));

  AddShift(t, 0x0C, Op::kRol, "ROL");
  AddShift(t, 0x2C, Op::kRor, "ROR");
  AddShift(t, 0x4C, Op::kShl, "SHL");
  AddShift(t, 0x6C, Op::kShr, "SHR");
  AddShift(t, 0xAC, Op::kAshr, "ASHR");
  // 2B nm PRIOR Rwn, Rwm
  t.Add(F(Op::kPrior, "PRIOR", 0x2B, 2, {}, O(K::kRw, S::kHi1), O(K::kRw, S::kLo1)));

  // MOV/MOVB. Shortest first where the assembler may choose.
  // F0 nm: Rwn, Rwm          F1 nm: Rbn, Rbm
  AddMoveWordByte(t, 0xF0, 2, {}, O(K::kRw, S::kHi1), O(K::kRw, S::kLo1), O(K::kRb, S::kHi1), O(K::kRb, S::kLo1));
  // E0 #n: Rwn, #data4       E1 #n: Rbn, #data4
  AddMoveWordByte(t, 0xE0, 2, {}, O(K::kRw, S::kLo1), O(K::kData4, S::kHi1), O(K::kRb, S::kLo1),
                  O(K::kData4, S::kHi1));
  // A8 nm: Rwn, [Rwm]        A9 nm: Rbn, [Rwm]
  AddMoveWordByte(t, 0xA8, 2, {}, O(K::kRw, S::kHi1), O(K::kIndirect, S::kLo1), O(K::kRb, S::kHi1),
                  O(K::kIndirect, S::kLo1));
  // 98 nm: Rwn, [Rwm+]       99 nm: Rbn, [Rwm+]
  AddMoveWordByte(t, 0x98, 2, {}, O(K::kRw, S::kHi1), O(K::kPostInc, S::kLo1), O(K::kRb, S::kHi1),
                  O(K::kPostInc, S::kLo1));
  // B8 nm: [Rwm], Rwn        B9 nm: [Rwm], Rbn
  AddMoveWordByte(t, 0xB8, 2, {}, O(K::kIndirect, S::kLo1), O(K::kRw, S::kHi1), O(K::kIndirect, S::kLo1),
                  O(K::kRb, S::kHi1));
  // 88 nm: [-Rwm], Rwn       89 nm: [-Rwm], Rbn
  AddMoveWordByte(t, 0x88, 2, {}, O(K::kPreDec, S::kLo1), O(K::kRw, S::kHi1), O(K::kPreDec, S::kLo1),
                  O(K::kRb, S::kHi1));
  // C8 nm: [Rwn], [Rwm]      D8 nm: [Rwn+], [Rwm]      E8 nm: [Rwn], [Rwm+]
  AddMoveWordByte(t, 0xC8, 2, {}, O(K::kIndirect, S::kHi1), O(K::kIndirect, S::kLo1), O(K::kIndirect, S::kHi1),
                  O(K::kIndirect, S::kLo1));
  AddMoveWordByte(t, 0xD8, 2, {}, O(K::kPostInc, S::kHi1), O(K::kIndirect, S::kLo1), O(K::kPostInc, S::kHi1),
                  O(K::kIndirect, S::kLo1));
  AddMoveWordByte(t, 0xE8, 2, {}, O(K::kIndirect, S::kHi1), O(K::kPostInc, S::kLo1), O(K::kIndirect, S::kHi1),
                  O(K::kPostInc, S::kLo1));
  // E6 RR ## ##: reg, #data16     E7 RR ## xx: reg, #data8
  t.Add(F(Op::kMov, "MOV", 0xE6, 4, {}, O(K::kRegWord, S::kByte1), O(K::kData16, S::kWord2)));
  t.Add(F(Op::kMovb, "MOVB", 0xE7, 4, {}, O(K::kRegByte, S::kByte1), O(K::kData8, S::kByte2)));
  // D4 nm ## ##: Rwn, [Rwm+#data16]     F4 nm ## ##: Rbn, [Rwm+#data16]
  t.Add(F(Op::kMov, "MOV", 0xD4, 4, {}, O(K::kRw, S::kHi1), O(K::kIndexed, S::kLo1, S::kWord2)));
  t.Add(F(Op::kMovb, "MOVB", 0xF4, 4, {}, O(K::kRb, S::kHi1), O(K::kIndexed, S::kLo1, S::kWord2)));
  // C4 nm ## ##: [Rwm+#data16], Rwn     E4 nm ## ##: [Rwm+#data16], Rbn
  t.Add(F(Op::kMov, "MOV", 0xC4, 4, {}, O(K::kIndexed, S::kLo1, S::kWord2), O(K::kRw, S::kHi1)));
  t.Add(F(Op::kMovb, "MOVB", 0xE4, 4, {}, O(K::kIndexed, S::kLo1, S::kWord2), O(K::kRb, S::kHi1)));
  // 84 0n MM MM: [Rwn], mem     A4 0n MM MM (MOVB)
  t.Add(F(Op::kMov, "MOV", 0x84, 4, {0xF0, 0x00}, O(K::kIndirect, S::kLo1), O(K::kMem, S::kWord2)));
  t.Add(F(Op::kMovb, "MOVB", 0xA4, 4, {0xF0, 0x00}, O(K::kIndirect, S::kLo1), O(K::kMem, S::kWord2)));
  // 94 0n MM MM: mem, [Rwn]     B4 0n MM MM (MOVB)
  t.Add(F(Op::kMov, "MOV", 0x94, 4, {0xF0, 0x00}, O(K::kMem, S::kWord2), O(K::kIndirect, S::kLo1)));
  t.Add(F(Op::kMovb, "MOVB", 0xB4, 4, {0xF0, 0x00}, O(K::kMem, S::kWord2), O(K::kIndirect, S::kLo1)));
  // F2 RR MM MM: reg, mem   F3 (MOVB)   F6 RR MM MM: mem, reg   F7 (MOVB)
  t.Add(F(Op::kMov, "MOV", 0xF2, 4, {}, O(K::kRegWord, S::kByte1), O(K::kMem, S::kWord2)));
  t.Add(F(Op::kMovb, "MOVB", 0xF3, 4, {}, O(K::kRegByte, S::kByte1), O(K::kMem, S::kWord2)));
  t.Add(F(Op::kMov, "MOV", 0xF6, 4, {}, O(K::kMem, S::kWord2), O(K::kRegWord, S::kByte1)));
  t.Add(F(Op::kMovb, "MOVB", 0xF7, 4, {}, O(K::kMem, S::kWord2), O(K::kRegByte, S::kByte1)));

  // MOVBS/MOVBZ: D0/C0 mn: Rwn, Rbm (source in the high nibble);
  // D2/C2 RR MM MM: reg, mem;  D5/C5 RR MM MM: mem, reg (byte register).
  t.Add(F(Op::kMovbs, "MOVBS", 0xD0, 2, {}, O(K::kRw, S::kLo1), O(K::kRb, S::kHi1)));
  t.Add(F(Op::kMovbs, "MOVBS", 0xD2, 4, {}, O(K::kRegWord, S::kByte1), O(K::kMem, S::kWord2)));
  t.Add(F(Op::kMovbs, "MOVBS", 0xD5, 4, {}, O(K::kMem, S::kWord2), O(K::kRegByte, S::kByte1)));
  t.Add(F(Op::kMovbz, "MOVBZ", 0xC0, 2, {}, O(K::kRw, S::kLo1), O(K::kRb, S::kHi1)));
  t.Add(F(Op::kMovbz, "MOVBZ", 0xC2, 4, {}, O(K::kRegWord, S::kByte1), O(K::kMem, S::kWord2)));
  t.Add(F(Op::kMovbz, "MOVBZ", 0xC5, 4, {}, O(K::kMem, S::kWord2), O(K::kRegByte, S::kByte1)));

  // Single bits: qE QQ BCLR bitaddrQ.q;  qF QQ BSET bitaddrQ.q
  t.Add(F(Op::kBclr, "BCLR", 0x0E, 2, {}, O(K::kBitAddr, S::kByte1, S::kOpHi), {}, {}, 0x0F));
  t.Add(F(Op::kBset, "BSET", 0x0F, 2, {}, O(K::kBitAddr, S::kByte1, S::kOpHi), {}, {}, 0x0F));
  AddBitPair(t, 0x4A, Op::kBmov, "BMOV");
  AddBitPair(t, 0x3A, Op::kBmovn, "BMOVN");
  AddBitPair(t, 0x6A, Op::kBand, "BAND");
  AddBitPair(t, 0x5A, Op::kBor, "BOR");
  AddBitPair(t, 0x7A, Op::kBxor, "BXOR");
  AddBitPair(t, 0x2A, Op::kBcmp, "BCMP");
  // 0A QQ @@ ##: BFLDL bitoffQ, #mask8, #data8 (mask in byte 2)
  t.Add(F(Op::kBfldl, "BFLDL", 0x0A, 4, {}, O(K::kBitoff, S::kByte1), O(K::kMask8, S::kByte2),
          O(K::kData8, S::kByte3)));
  // 1A QQ ## @@: BFLDH bitoffQ, #mask8, #data8: here the manual puts the
  // data in byte 2 and the mask in byte 3, the other way round from BFLDL.
  t.Add(F(Op::kBfldh, "BFLDH", 0x1A, 4, {}, O(K::kBitoff, S::kByte1), O(K::kMask8, S::kByte3),
          O(K::kData8, S::kByte2)));

  // Jumps. cD rr: JMPR cc, rel
  t.Add(WithCycles(F(Op::kJmpr, "JMPR", 0x0D, 2, {}, O(K::kCond, S::kOpHi), O(K::kRel, S::kByte1), {}, 0x0F), 4));
  // EA c0 MM MM: JMPA cc, caddr
  t.Add(F(Op::kJmpa, "JMPA", 0xEA, 4, {0x0F, 0x00}, O(K::kCond, S::kHi1), O(K::kCaddr, S::kWord2)));
  // 9C cn: JMPI cc, [Rwn]
  t.Add(WithCycles(F(Op::kJmpi, "JMPI", 0x9C, 2, {}, O(K::kCond, S::kHi1), O(K::kIndirect, S::kLo1)), 4));
  // FA SS MM MM: JMPS seg, caddr
  t.Add(F(Op::kJmps, "JMPS", 0xFA, 4, {}, O(K::kSeg, S::kByte1), O(K::kCaddrOfSeg, S::kWord2)));
  AddBitJump(t, 0x8A, Op::kJb, "JB");
  AddBitJump(t, 0x9A, Op::kJnb, "JNB");
  AddBitJump(t, 0xAA, Op::kJbc, "JBC");
  AddBitJump(t, 0xBA, Op::kJnbs, "JNBS");

  // Calls. CA c0 MM MM: CALLA cc, caddr;  AB cn: CALLI cc, [Rwn];  BB rr: CALLR rel;
  // DA SS MM MM: CALLS seg, caddr;  E2 RR MM MM: PCALL reg, caddr;  9B t:ttt0: TRAP #trap7
  t.Add(F(Op::kCalla, "CALLA", 0xCA, 4, {0x0F, 0x00}, O(K::kCond, S::kHi1), O(K::kCaddr, S::kWord2)));
  t.Add(WithCycles(F(Op::kCalli, "CALLI", 0xAB, 2, {}, O(K::kCond, S::kHi1), O(K::kIndirect, S::kLo1)), 4));
  t.Add(WithCycles(F(Op::kCallr, "CALLR", 0xBB, 2, {}, O(K::kRel, S::kByte1)), 4));
  t.Add(F(Op::kCalls, "CALLS", 0xDA, 4, {}, O(K::kSeg, S::kByte1), O(K::kCaddrOfSeg, S::kWord2)));
  t.Add(F(Op::kPcall, "PCALL", 0xE2, 4, {}, O(K::kRegWord, S::kByte1), O(K::kCaddr, S::kWord2)));
  t.Add(WithCycles(F(Op::kTrap, "TRAP", 0x9B, 2, {0x01, 0x00}, O(K::kTrap7, S::kTrapBits)), 4));

  // Returns. CB 00 RET;  DB 00 RETS;  EB RR RETP reg;  FB 88 RETI
  t.Add(WithCycles(F(Op::kRet, "RET", 0xCB, 2, {0xFF, 0x00}), 4));
  t.Add(WithCycles(F(Op::kRets, "RETS", 0xDB, 2, {0xFF, 0x00}), 4));
  t.Add(WithCycles(F(Op::kRetp, "RETP", 0xEB, 2, {}, O(K::kRegWord, S::kByte1)), 4));
  t.Add(WithCycles(F(Op::kReti, "RETI", 0xFB, 2, {0xFF, 0x88}), 4));

  // Stack. EC RR PUSH reg;  FC RR POP reg;  C6 RR ## ## SCXT reg, #data16;  D6 RR MM MM SCXT reg, mem
  t.Add(F(Op::kPush, "PUSH", 0xEC, 2, {}, O(K::kRegWord, S::kByte1)));
  t.Add(F(Op::kPop, "POP", 0xFC, 2, {}, O(K::kRegWord, S::kByte1)));
  t.Add(F(Op::kScxt, "SCXT", 0xC6, 4, {}, O(K::kRegWord, S::kByte1), O(K::kData16, S::kWord2)));
  t.Add(F(Op::kScxt, "SCXT", 0xD6, 4, {}, O(K::kRegWord, S::kByte1), O(K::kMem, S::kWord2)));

  // Atomic and extended sequences. D1 :00##-0 ATOMIC #irang2;  D1 :10##-0 EXTR #irang2
  t.Add(F(Op::kAtomic, "ATOMIC", 0xD1, 2, {0xCF, 0x00}, O(K::kIrang2, S::kIrangBits)));
  t.Add(F(Op::kExtr, "EXTR", 0xD1, 2, {0xCF, 0x80}, O(K::kIrang2, S::kIrangBits)));
  AddExtend(t, 0x00, Op::kExts, "EXTS", false);
  AddExtend(t, 0x40, Op::kExtp, "EXTP", true);
  AddExtend(t, 0x80, Op::kExtsr, "EXTSR", false);
  AddExtend(t, 0xC0, Op::kExtpr, "EXTPR", true);

  // System control. CC 00 NOP; the others are four fixed bytes.
  t.Add(F(Op::kNop, "NOP", 0xCC, 2, {0xFF, 0x00}));
  t.Add(Fixed4(Op::kSrst, "SRST", 0xB7, 0x48));
  t.Add(Fixed4(Op::kIdle, "IDLE", 0x87, 0x78));
  t.Add(Fixed4(Op::kPwrdn, "PWRDN", 0x97, 0x68));
  t.Add(Fixed4(Op::kSrvwdt, "SRVWDT", 0xA7, 0x58));
  t.Add(Fixed4(Op::kDiswdt, "DISWDT", 0xA5, 0x5A));
  t.Add(Fixed4(Op::kEinit, "EINIT", 0xB5, 0x4A));
  return t;
}

constexpr Table kTable = BuildTable();

// The condition codes: the canonical name of each code first.
constexpr ConditionName kConditions[] = {
    {"cc_UC", 0x0},  {"cc_NET", 0x1}, {"cc_Z", 0x2},   {"cc_NZ", 0x3},  {"cc_V", 0x4},   {"cc_NV", 0x5},
    {"cc_N", 0x6},   {"cc_NN", 0x7},  {"cc_C", 0x8},   {"cc_NC", 0x9},  {"cc_SGT", 0xA}, {"cc_SLE", 0xB},
    {"cc_SLT", 0xC}, {"cc_SGE", 0xD}, {"cc_UGT", 0xE}, {"cc_ULE", 0xF}, {"cc_EQ", 0x2},  {"cc_NE", 0x3},
    {"cc_ULT", 0x8}, {"cc_UGE", 0x9},
};

}  // namespace

std::span<const Form> Forms() { return {kTable.forms.data(), kTable.count}; }

std::span<const ConditionName> ConditionNames() { return kConditions; }

std::string_view CanonicalConditionName(std::uint8_t code) { return kConditions[code & 0x0F].name; }

}  // namespace isa
