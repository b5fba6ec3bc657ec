// Turns an operand's tokens into the instruction table's operand: which
// addressing form the source wrote, with its registers and values.
//   R0..R15, RL0..RH7            registers
//   #expr                        immediate
//   [Rw] [Rw+] [-Rw] [Rw+#expr]  indirect forms
//   cc_UC, cc_Z, ...             condition codes
//   expr.n, Rw.n, a BIT symbol   bits
//   expr                         an address, short register, target, ...
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "assembler_interface.h"
#include "expression.h"
#include "source.h"

namespace agsi::assembler {

struct OperandContext {
  const ExpressionContext* expression = nullptr;
  // The bit symbol called `name`, if there is one; `error` set when it
  // exists but cannot be used.
  std::function<std::optional<isa::Operand>(std::string_view name, std::string& error)> findBit;
};

bool ParseOperand(const Operand& tokens, const OperandContext& context, isa::Operand& out, std::string& error);

// Register names: R0..R15 give kWordRegister, RL0..RH7 kByteRegister.
std::optional<isa::Operand> RegisterNamed(std::string_view name);

// The 4-bit code of a condition name such as cc_NZ (case-insensitive).
std::optional<std::uint8_t> ConditionCode(std::string_view name);

// Whether `name` is reserved by the syntax: a register, a condition code,
// an operator word.
bool IsReservedWord(std::string_view name);

}  // namespace agsi::assembler
