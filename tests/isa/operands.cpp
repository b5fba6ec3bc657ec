#include "operands.h"

#include <cstdio>

namespace isa::testing {
namespace {

Operand Make(OperandSyntax syntax, int reg, int bit, std::int64_t value) {
  Operand op;
  op.syntax = syntax;
  op.reg = static_cast<std::uint8_t>(reg);
  op.bit = static_cast<std::uint8_t>(bit);
  op.value = value;
  return op;
}

}  // namespace

Operand Rw(int n) { return Make(OperandSyntax::kWordRegister, n, 0, 0); }
Operand Rl(int n) { return Make(OperandSyntax::kByteRegister, 2 * n, 0, 0); }
Operand Rh(int n) { return Make(OperandSyntax::kByteRegister, 2 * n + 1, 0, 0); }
Operand Imm(std::int64_t value) { return Make(OperandSyntax::kImmediate, 0, 0, value); }
Operand Dir(std::int64_t value) { return Make(OperandSyntax::kDirect, 0, 0, value); }
Operand Ind(int n) { return Make(OperandSyntax::kIndirect, n, 0, 0); }
Operand PostInc(int n) { return Make(OperandSyntax::kPostIncrement, n, 0, 0); }
Operand PreDec(int n) { return Make(OperandSyntax::kPreDecrement, n, 0, 0); }
Operand Idx(int n, std::int64_t displacement) { return Make(OperandSyntax::kIndexed, n, 0, displacement); }
Operand Cc(int code) { return Make(OperandSyntax::kCondition, 0, 0, code); }
Operand Bit(std::int64_t word, int bit) { return Make(OperandSyntax::kBit, 0, bit, word); }
Operand RegBit(int n, int bit) { return Make(OperandSyntax::kRegisterBit, n, bit, 0); }
Operand Unknown(Operand operand) {
  operand.known = false;
  operand.value = 0;
  return operand;
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    char part[4];
    std::snprintf(part, sizeof part, "%02X", bytes[i]);
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) { return HexBytes(bytes.data(), bytes.size()); }

}  // namespace isa::testing
