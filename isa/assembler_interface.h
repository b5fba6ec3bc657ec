// The contract between the instruction table (isa/) and its users: the
// assembler's front end (asm/) hands the encoder operands that it has parsed
// and evaluated; the disassembler and, later, the CPU core take decoded
// instructions from the decoder. Only isa/ knows an encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace isa {

// How an operand was written in the source, with its values evaluated.
enum class OperandSyntax : std::uint8_t {
  kWordRegister,   // R0..R15                  reg = 0..15
  kByteRegister,   // RL0, RH0, ..., RL7, RH7  reg = 0..15 (RL0=0, RH0=1, ... RH7=15)
  kImmediate,      // #expr                    value
  kDirect,         // expr: a memory address, a short register address (reg),
                   // a bit-addressable word (bitoff), a jump target, a segment
                   // number or a trap number, as the instruction form wants
  kIndirect,       // [Rw]                     reg
  kPostIncrement,  // [Rw+]                    reg
  kPreDecrement,   // [-Rw]                    reg
  kIndexed,        // [Rw+#expr]               reg, value
  kCondition,      // cc_XX                    value = the condition's 4-bit code
  kBit,            // expr.n (P2.3, 0FD00h.15, a bit symbol)   value = word address, bit = 0..15
  kRegisterBit,    // Rw.n (R3.5): a bit of a word register     reg = 0..15, bit = 0..15
};

struct Operand {
  OperandSyntax syntax = OperandSyntax::kDirect;
  std::uint8_t reg = 0;
  std::uint8_t bit = 0;
  std::int64_t value = 0;
  // False while the value is not yet known (a forward reference in the
  // assembler's first pass): the encoder then chooses the longest form
  // that the operand's syntax allows, and does no range check on it.
  bool known = true;
};

struct Encoding {
  std::uint8_t bytes[4] = {};
  std::uint8_t length = 0;  // 0: failed, see error
  std::string error;        // e.g. "operand 2: #data4 out of range"; empty when length > 0
};

// Encodes one instruction placed at `address` (a 24-bit code address; relative
// jumps are computed from it). The mnemonic is matched case-insensitively.
// Where several forms fit, the shortest is chosen (MOV Rw, #data4 before
// MOV reg, #data16).
Encoding Encode(std::string_view mnemonic, std::span<const Operand> operands, std::uint32_t address);

// One instruction decoded and written in the assembler's own canonical syntax,
// so that the text assembles back to the same bytes. length 0: the bytes are
// no instruction (or too few are available); `text` then says why.
struct Disassembly {
  std::uint8_t length = 0;
  std::string text;
};
Disassembly DisassembleOne(std::span<const std::uint8_t> bytes, std::uint32_t address);

// The chip's registers by name, for the assembler's predefined symbols and
// (later) the CPU core's reset values. Names are upper case as the chip's
// manual writes them; lookup is case-insensitive.
struct ChipRegister {
  std::string_view name;
  std::uint16_t address;        // 0xFE00-0xFFFF (SFR) or 0xF000-0xF1FF (ESFR)
  std::uint16_t resetValue;
  bool bitAddressable;
};
std::span<const ChipRegister> ChipRegisters();
const ChipRegister* FindChipRegister(std::string_view name);

// True when `name` is a mnemonic of the table (case-insensitive).
bool IsMnemonic(std::string_view name);

}  // namespace isa
