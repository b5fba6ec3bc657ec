#include "operand_parser.h"

#include <span>

#include "instruction_table.h"

namespace agsi::assembler {
namespace {

bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

bool IsWordRegister(const Token& token, std::uint8_t& reg) {
  if (token.kind != TokenKind::kIdentifier) return false;
  const std::optional<isa::Operand> r = RegisterNamed(token.spelling);
  if (!r || r->syntax != isa::OperandSyntax::kWordRegister) return false;
  reg = r->reg;
  return true;
}

// [Rw] [Rw+] [-Rw] [Rw+#expr]; `inner` is what stands between the brackets.
bool ParseIndirect(std::span<const Token> inner, const OperandContext& context, isa::Operand& out,
                   std::string& error) {
  const char* const kForms = "an indirect operand is [Rw], [Rw+], [-Rw] or [Rw+#value]";
  if (inner.empty()) return Fail(error, kForms);
  if (IsPunct(inner[0], "-")) {
    if (inner.size() != 2 || !IsWordRegister(inner[1], out.reg)) return Fail(error, kForms);
    out.syntax = isa::OperandSyntax::kPreDecrement;
    return true;
  }
  if (!IsWordRegister(inner[0], out.reg)) return Fail(error, kForms);
  if (inner.size() == 1) {
    out.syntax = isa::OperandSyntax::kIndirect;
    return true;
  }
  if (!IsPunct(inner[1], "+")) return Fail(error, kForms);
  if (inner.size() == 2) {
    out.syntax = isa::OperandSyntax::kPostIncrement;
    return true;
  }
  if (!IsPunct(inner[2], "#")) return Fail(error, kForms);
  Value value;
  if (!EvaluateAll(inner.subspan(3), *context.expression, value, error)) return false;
  out.syntax = isa::OperandSyntax::kIndexed;
  out.value = value.value;
  out.known = value.known;
  return true;
}

// The bit number after the '.', 0..15.
bool ParseBitNumber(std::span<const Token> tokens, const OperandContext& context, isa::Operand& out,
                    std::string& error) {
  if (tokens.empty()) return Fail(error, "bit number expected after '.'");
  Value bit;
  if (!EvaluateAll(tokens, *context.expression, bit, error)) return false;
  if (bit.known && (bit.value < 0 || bit.value > 15))
    return Fail(error, "bit number " + std::to_string(bit.value) + " out of range 0..15");
  out.bit = static_cast<std::uint8_t>(bit.known ? bit.value : 0);
  if (!bit.known) out.known = false;
  return true;
}

}  // namespace

std::optional<isa::Operand> RegisterNamed(std::string_view name) {
  if (name.size() < 2 || name.size() > 3) return std::nullopt;
  const char first = name[0];
  if (first != 'R' && first != 'r') return std::nullopt;
  isa::Operand out;
  std::string_view digits = name.substr(1);
  int half = -1;  // 0: RLn, 1: RHn
  if (digits[0] == 'L' || digits[0] == 'l') half = 0;
  if (digits[0] == 'H' || digits[0] == 'h') half = 1;
  if (half >= 0) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (digits.size() == 2 && digits[0] == '0') return std::nullopt;  // "R01" is no register
  if (half < 0) {
    if (number > 15) return std::nullopt;
    out.syntax = isa::OperandSyntax::kWordRegister;
    out.reg = static_cast<std::uint8_t>(number);
  } else {
    if (number > 7) return std::nullopt;
    out.syntax = isa::OperandSyntax::kByteRegister;
    out.reg = static_cast<std::uint8_t>(number * 2 + half);
  }
  return out;
}

std::optional<std::uint8_t> ConditionCode(std::string_view name) {
  for (const isa::ConditionName& c : isa::ConditionNames()) {
    if (EqualsNoCase(name, c.name)) return c.code;
  }
  return std::nullopt;
}

bool IsReservedWord(std::string_view name) {
  return RegisterNamed(name).has_value() || ConditionCode(name).has_value() || IsOperatorWord(name);
}

bool ParseOperand(const Operand& tokens, const OperandContext& context, isa::Operand& out, std::string& error) {
  out = isa::Operand{};
  if (tokens.empty()) return Fail(error, "operand expected");
  const Token& first = tokens[0];
  const std::span<const Token> all(tokens);

  if (first.kind == TokenKind::kIdentifier) {
    if (std::optional<isa::Operand> reg = RegisterNamed(first.spelling)) {
      out = *reg;
      if (tokens.size() == 1) return true;
      if (reg->syntax == isa::OperandSyntax::kWordRegister && IsPunct(tokens[1], ".")) {
        out.syntax = isa::OperandSyntax::kRegisterBit;
        return ParseBitNumber(all.subspan(2), context, out, error);
      }
      return Fail(error, "unexpected '" + std::string(tokens[1].spelling) + "' after register " +
                             std::string(first.spelling));
    }
    if (std::optional<std::uint8_t> code = ConditionCode(first.spelling)) {
      if (tokens.size() != 1) return Fail(error, "unexpected '" + std::string(tokens[1].spelling) + "' after a condition");
      out.syntax = isa::OperandSyntax::kCondition;
      out.value = *code;
      return true;
    }
    if (first.spelling.size() > 3 && EqualsNoCase(first.spelling.substr(0, 3), "cc_"))
      return Fail(error, "unknown condition code '" + std::string(first.spelling) + "'");
    if (tokens.size() == 1 && context.findBit) {
      if (std::optional<isa::Operand> bit = context.findBit(first.spelling, error)) {
        out = *bit;
        return true;
      }
      if (!error.empty()) return false;
    }
  }
  if (IsPunct(first, "#")) {
    if (tokens.size() == 1) return Fail(error, "value expected after '#'");
    Value value;
    if (!EvaluateAll(all.subspan(1), *context.expression, value, error)) return false;
    out.syntax = isa::OperandSyntax::kImmediate;
    out.value = value.value;
    out.known = value.known;
    return true;
  }
  if (IsPunct(first, "[")) {
    if (!IsPunct(tokens.back(), "]")) return Fail(error, "']' expected at the end of the operand");
    return ParseIndirect(all.subspan(1, tokens.size() - 2), context, out, error);
  }
  std::size_t pos = 0;
  Value value;
  if (!ParseExpression(all, pos, *context.expression, value, error)) return false;
  out.value = value.value;
  out.known = value.known;
  if (pos == tokens.size()) {
    out.syntax = isa::OperandSyntax::kDirect;
    return true;
  }
  if (IsPunct(tokens[pos], ".")) {
    out.syntax = isa::OperandSyntax::kBit;
    return ParseBitNumber(all.subspan(pos + 1), context, out, error);
  }
  return Fail(error, "unexpected '" + std::string(tokens[pos].spelling) + "' in the operand");
}

}  // namespace agsi::assembler
