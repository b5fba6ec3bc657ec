// Bytes to instruction: the form the bytes match and the values of its
// fields, as the CPU core and the disassembler use them.
//
// The CPU core decodes an address once and keeps the Decoded: it switches
// on form->op (or FormIndex(*form) for a dense table of handlers), reads
// each operand's kind for the addressing mode and its values below, and
// takes form->length to advance IP and form->cycles as the base time.
// FormatInstruction gives the trace its text (always the instruction, even
// where DisassembleOne writes a DB line to keep the bytes).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "assembler_interface.h"
#include "instruction_table.h"

namespace isa {

// One operand of a decoded instruction. Which members hold what depends on
// the kind:
//   kRw, kRb, kIndirect(2), kPostInc(2), kPreDec  reg = register number 0..15
//   kIndexed                                    reg, value = 16-bit displacement
//   kRegWord, kRegByte, kBitoff                 value = the raw 8-bit field
//                                               (F0h-FFh: a GPR, else SFR/RAM;
//                                               see SfrAddressOfReg, WordAddressOfBitoff)
//   kBitAddr                                    value = raw bitoff, bit = 0..15
//   kRel, kCaddr                                value = the 24-bit target address
//                                               (the instruction's segment, wrapped in it)
//   kIrang2                                     value = the count 1..4
//   the others (#data, mem, seg, pag, trap, cc) value = the field as it stands
struct DecodedOperand {
  OperandKind kind = OperandKind::kNone;
  std::uint8_t reg = 0;
  std::uint8_t bit = 0;
  std::uint32_t value = 0;
};

struct Decoded {
  const Form* form = nullptr;
  std::uint8_t length = 0;
  std::array<DecodedOperand, kMaxOperands> operands{};
};

enum class DecodeStatus : std::uint8_t {
  kOk,
  kTooFewBytes,    // the first byte names an instruction longer than the bytes given
  kNoInstruction,  // no form matches these bytes
};

// Decodes the instruction at the start of `bytes`, placed at `address`
// (24-bit; relative targets are computed from it). Allocates nothing.
DecodeStatus Decode(std::span<const std::uint8_t> bytes, std::uint32_t address, Decoded& out);

// True when some form starts with this byte (the decoder can say more only
// with the bytes after it).
bool IsOpcode(std::uint8_t firstByte);

// The operands of a decoded instruction as the assembler's front end would
// hand them to Encode: the canonical way of writing them.
std::array<Operand, kMaxOperands> SourceOperands(const Decoded& decoded);

// The decoded instruction in the assembler's syntax, e.g. "MOV R1, [R2+#10h]".
std::string FormatInstruction(const Decoded& decoded);

}  // namespace isa
