// The instruction set of the 80C166 family (C167 class) as data: every
// instruction form with its mnemonic, operands, fixed bits, field layout,
// length and base cycle count. The encoder, the decoder, the disassembler
// and the CPU core all read this one table; no other file knows an encoding.
//
// An instruction is 2 or 4 bytes. Byte 0 is the opcode (for JMPR, BSET and
// BCLR its high nibble is a field too); every other bit of the instruction
// is either fixed (mask/value below) or belongs to exactly one field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace isa {

// What an operand is, as the manual's instruction formats name it. The kind
// says which source syntax it takes, its range and how a value maps to the
// field's bits.
enum class OperandKind : std::uint8_t {
  kNone,
  kRw,           // Rwn: word register R0..R15, 4-bit field
  kRb,           // Rbn: byte register RL0..RH7, 4-bit field
  kRegWord,      // reg: 8-bit short address of a word SFR (00h-EFh) or GPR R0..R15 (F0h-FFh)
  kRegByte,      // reg: the same for byte operations: SFR low byte or RL0..RH7
  kMem,          // mem: 16-bit direct address (made 24-bit by DPPs/EXT)
  kIndirect,     // [Rwn], 4-bit register field
  kIndirect2,    // [Rwi], R0..R3 only (the short forms of the arithmetic group)
  kPostInc,      // [Rwn+], 4-bit register field
  kPostInc2,     // [Rwi+], R0..R3 only
  kPreDec,       // [-Rwn]
  kIndexed,      // [Rwn+#data16]: register field plus a 16-bit displacement
  kData3,        // #data3: 0..7
  kData4,        // #data4: 0..15
  kData8,        // #data8: byte immediate
  kData16,       // #data16: word immediate
  kMask8,        // #mask8 of BFLDL/BFLDH
  kBitoff,       // bitoff: bit-addressable word (RAM FD00h.., SFR FF00h.., GPR)
  kBitAddr,      // bitaddr: bitoff.bitpos
  kRel,          // rel: signed word offset from the next instruction
  kCaddr,        // caddr: 16-bit code address within the current segment
  kSeg,          // seg: code segment number of JMPS/CALLS (0..255)
  kCaddrOfSeg,   // caddr of JMPS/CALLS: 16-bit offset within `seg`
  kSegImm,       // #seg of EXTS/EXTSR (0..255)
  kPagImm,       // #pag of EXTP/EXTPR (0..1023: 10 bits)
  kIrang2,       // #irang2: 1..4 instructions
  kTrap7,        // #trap7: trap number 0..127
  kCond,         // cc: 4-bit condition code
};

// Where a field sits in the instruction. Byte 0 is the opcode byte.
enum class Slot : std::uint8_t {
  kNone,
  kOpHi,       // byte 0 bits 7-4 (JMPR cc, BSET/BCLR bit position)
  kHi1,        // byte 1 bits 7-4
  kLo1,        // byte 1 bits 3-0
  kLo1x3,      // byte 1 bits 2-0 (#data3)
  kLo1x2,      // byte 1 bits 1-0 (Rwi of the short forms)
  kBoth1,      // byte 1: the same 4-bit value in both nibbles (DIV Rw: "nn")
  kByte1,      // byte 1
  kByte2,      // byte 2
  kByte3,      // byte 3
  kHi3,        // byte 3 bits 7-4
  kLo3,        // byte 3 bits 3-0
  kWord2,      // bytes 2-3, little-endian
  kTrapBits,   // byte 1 bits 7-1 (TRAP: "t:ttt0")
  kIrangBits,  // byte 1 bits 5-4, holding count-1
  kPag10,      // byte 2 and byte 3 bits 1-0 (EXTP #pag10)
};

// The operation the CPU performs, one per mnemonic. The core switches on
// it and reads the form's operand kinds for the addressing.
enum class Op : std::uint8_t {
  kAdd, kAddb, kAddc, kAddcb, kSub, kSubb, kSubc, kSubcb,
  kCmp, kCmpb, kXor, kXorb, kAnd, kAndb, kOr, kOrb,
  kCmpd1, kCmpd2, kCmpi1, kCmpi2,
  kMul, kMulu, kDiv, kDivu, kDivl, kDivlu,
  kCpl, kCplb, kNeg, kNegb,
  kRol, kRor, kShl, kShr, kAshr, kPrior,
  kMov, kMovb, kMovbs, kMovbz,
  kBclr, kBset, kBmov, kBmovn, kBand, kBor, kBxor, kBcmp, kBfldl, kBfldh,
  kJmpa, kJmpi, kJmpr, kJmps, kJb, kJbc, kJnb, kJnbs,
  kCalla, kCalli, kCallr, kCalls, kPcall, kTrap,
  kRet, kRets, kRetp, kReti,
  kPush, kPop, kScxt,
  kAtomic, kExtr, kExts, kExtsr, kExtp, kExtpr,
  kNop, kSrst, kIdle, kPwrdn, kSrvwdt, kDiswdt, kEinit,
};

struct OperandLayout {
  OperandKind kind = OperandKind::kNone;
  Slot slot = Slot::kNone;   // the register / address / value field
  Slot slot2 = Slot::kNone;  // kIndexed: the displacement; kBitAddr: the bit position
};

inline constexpr int kMaxOperands = 3;

struct Form {
  Op op;
  std::string_view mnemonic;
  std::uint8_t length;  // 2 or 4 bytes
  // Minimum CPU clock cycles (states) from on-chip program memory without
  // waits; for a branch, when it is taken. The core adds its own costs
  // (external bus, not-taken branches one instruction time less).
  std::uint8_t cycles;
  // Fixed bits: an instruction matches when (byte[i] & mask[i]) == value[i].
  std::array<std::uint8_t, 4> mask;
  std::array<std::uint8_t, 4> value;
  std::array<OperandLayout, kMaxOperands> operands;

  constexpr int OperandCount() const {
    int count = 0;
    while (count < kMaxOperands && operands[count].kind != OperandKind::kNone) ++count;
    return count;
  }
};

// The whole table. A form's index in it is stable for a build and may be
// used by the core as a dense id (e.g. for a handler array).
std::span<const Form> Forms();
inline std::size_t FormIndex(const Form& form) { return static_cast<std::size_t>(&form - Forms().data()); }

// The condition codes as the manual names them, the canonical name first
// (the one the disassembler writes); aliases follow.
struct ConditionName {
  std::string_view name;  // e.g. "cc_UC"
  std::uint8_t code;
};
std::span<const ConditionName> ConditionNames();
std::string_view CanonicalConditionName(std::uint8_t code);

// The addresses that the short fields reach.
inline constexpr std::uint32_t kSfrBase = 0xFE00;        // reg 00h..EFh
inline constexpr std::uint32_t kEsfrBase = 0xF000;       // reg 00h..EFh under EXTR
inline constexpr std::uint32_t kBitRamBase = 0xFD00;     // bitoff 00h..7Fh
inline constexpr std::uint32_t kBitSfrBase = 0xFF00;     // bitoff 80h..EFh
inline constexpr std::uint32_t kBitEsfrBase = 0xF100;    // bitoff 80h..EFh under EXTR
inline constexpr std::uint8_t kFirstGprShortAddress = 0xF0;

// The word address an 8-bit reg field names in the SFR area (raw < F0h).
constexpr std::uint16_t SfrAddressOfReg(std::uint8_t raw) {
  return static_cast<std::uint16_t>(kSfrBase + 2u * raw);
}
// The word address a bitoff field names (raw < F0h): bit-addressable RAM
// for 00h-7Fh, the SFR area from FF00h for 80h-EFh.
constexpr std::uint16_t WordAddressOfBitoff(std::uint8_t raw) {
  return static_cast<std::uint16_t>(raw < 0x80 ? kBitRamBase + 2u * raw : kBitSfrBase + 2u * (raw - 0x80u));
}

}  // namespace isa
