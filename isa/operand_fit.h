// How a written operand fits an operand kind of the table: whether its
// syntax is one the kind takes, and the raw field value(s) it becomes.
#pragma once

#include <cstdint>
#include <string>

#include "assembler_interface.h"
#include "instruction_table.h"

namespace isa {

enum class Fit : std::uint8_t { kNoMatch, kFits, kOutOfRange };

struct OperandFit {
  Fit fit = Fit::kNoMatch;
  std::uint32_t raw = 0;   // the value for the operand's slot
  std::uint32_t raw2 = 0;  // the value for its second slot (displacement, bit position)
  bool viaEsfr = false;    // an ESFR reached by a short field (needs EXTR to mean it)
};

// `address` and `length` place the instruction, for relative targets.
// An operand that is not `known` fits by its syntax alone, with raw 0.
// With `why` set, a misfit's reason (without the operand number) is written
// there; without, none is made.
OperandFit FitOperand(OperandKind kind, const Operand& operand, std::uint32_t address, std::uint8_t length,
                      std::string* why = nullptr);

// The manual's name for an operand kind, for messages ("#data4", "mem").
const char* KindName(OperandKind kind);

// A number as the assembler writes it: hex with an h suffix and a leading
// 0 when it starts with a letter ("0FE00h", "10h", "0h").
std::string HexNumber(std::uint32_t value);

}  // namespace isa
