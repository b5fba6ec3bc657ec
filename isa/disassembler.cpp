// A decoded instruction written in the assembler's own syntax.
//
// The text of a valid instruction assembles back to the same bytes, with
// two exceptions the CPU executes but the assembler never produces: a
// longer form where a shorter one fits (06 F1 03 00 = ADD R1, #3 in its
// reg, #data16 form), and bytes the CPU ignores that are not zero, or two
// forms of equal length that the text cannot tell apart (MOV between two
// SFRs). Those are written as DB lines with the instruction as a comment,
// so that a listing still reassembles to the very same bytes.
#include <cstdio>
#include <string>

#include "assembler_interface.h"
#include "chip_registers.h"
#include "decoder.h"
#include "operand_fit.h"

namespace isa {
namespace {

std::string RegisterName(OperandSyntax syntax, std::uint8_t reg) {
  if (syntax == OperandSyntax::kByteRegister) {
    return std::string(reg % 2 == 0 ? "RL" : "RH") + std::to_string(reg / 2);
  }
  return "R" + std::to_string(reg);
}

// An address by the chip register's name where one lives there.
std::string AddressText(std::uint32_t address, bool mayBeNamed) {
  if (mayBeNamed && address <= 0xFFFF) {
    if (const ChipRegister* named = FindChipRegisterAt(static_cast<std::uint16_t>(address))) {
      return std::string(named->name);
    }
  }
  return HexNumber(address);
}

bool NamesData(OperandKind kind) {
  return kind == OperandKind::kRegWord || kind == OperandKind::kRegByte || kind == OperandKind::kMem ||
         kind == OperandKind::kBitoff || kind == OperandKind::kBitAddr;
}

std::string OperandText(const Operand& op, OperandKind kind) {
  switch (op.syntax) {
    case OperandSyntax::kWordRegister:
    case OperandSyntax::kByteRegister: return RegisterName(op.syntax, op.reg);
    case OperandSyntax::kImmediate: return "#" + HexNumber(static_cast<std::uint32_t>(op.value));
    case OperandSyntax::kDirect: return AddressText(static_cast<std::uint32_t>(op.value), NamesData(kind));
    case OperandSyntax::kIndirect: return "[R" + std::to_string(op.reg) + "]";
    case OperandSyntax::kPostIncrement: return "[R" + std::to_string(op.reg) + "+]";
    case OperandSyntax::kPreDecrement: return "[-R" + std::to_string(op.reg) + "]";
    case OperandSyntax::kIndexed:
      return "[R" + std::to_string(op.reg) + "+#" + HexNumber(static_cast<std::uint32_t>(op.value)) + "]";
    case OperandSyntax::kCondition: return std::string(CanonicalConditionName(static_cast<std::uint8_t>(op.value)));
    case OperandSyntax::kBit:
      return AddressText(static_cast<std::uint32_t>(op.value), true) + "." + std::to_string(op.bit);
    case OperandSyntax::kRegisterBit: return "R" + std::to_string(op.reg) + "." + std::to_string(op.bit);
  }
  return "?";
}

Operand SourceOperand(const DecodedOperand& d) {
  Operand op;
  op.reg = d.reg;
  op.bit = d.bit;
  op.value = d.value;
  const auto gpr = [&](OperandSyntax syntax) {
    op.syntax = syntax;
    op.reg = static_cast<std::uint8_t>(d.value - kFirstGprShortAddress);
    op.value = 0;
  };
  switch (d.kind) {
    case OperandKind::kRw: op.syntax = OperandSyntax::kWordRegister; break;
    case OperandKind::kRb: op.syntax = OperandSyntax::kByteRegister; break;
    case OperandKind::kRegWord:
    case OperandKind::kRegByte:
      if (d.value >= kFirstGprShortAddress) {
        gpr(d.kind == OperandKind::kRegWord ? OperandSyntax::kWordRegister : OperandSyntax::kByteRegister);
      } else {
        op.syntax = OperandSyntax::kDirect;
        op.value = SfrAddressOfReg(static_cast<std::uint8_t>(d.value));
      }
      break;
    case OperandKind::kIndirect:
    case OperandKind::kIndirect2: op.syntax = OperandSyntax::kIndirect; break;
    case OperandKind::kPostInc:
    case OperandKind::kPostInc2: op.syntax = OperandSyntax::kPostIncrement; break;
    case OperandKind::kPreDec: op.syntax = OperandSyntax::kPreDecrement; break;
    case OperandKind::kIndexed: op.syntax = OperandSyntax::kIndexed; break;
    case OperandKind::kBitoff:
      if (d.value >= kFirstGprShortAddress) {
        gpr(OperandSyntax::kWordRegister);
      } else {
        op.syntax = OperandSyntax::kDirect;
        op.value = WordAddressOfBitoff(static_cast<std::uint8_t>(d.value));
      }
      break;
    case OperandKind::kBitAddr:
      if (d.value >= kFirstGprShortAddress) {
        gpr(OperandSyntax::kRegisterBit);
      } else {
        op.syntax = OperandSyntax::kBit;
        op.value = WordAddressOfBitoff(static_cast<std::uint8_t>(d.value));
      }
      break;
    case OperandKind::kData3:
    case OperandKind::kData4:
    case OperandKind::kData8:
    case OperandKind::kData16:
    case OperandKind::kMask8:
    case OperandKind::kSegImm:
    case OperandKind::kPagImm:
    case OperandKind::kIrang2:
    case OperandKind::kTrap7: op.syntax = OperandSyntax::kImmediate; break;
    case OperandKind::kCond: op.syntax = OperandSyntax::kCondition; break;
    case OperandKind::kNone:
    case OperandKind::kMem:
    case OperandKind::kRel:
    case OperandKind::kCaddr:
    case OperandKind::kSeg:
    case OperandKind::kCaddrOfSeg: op.syntax = OperandSyntax::kDirect; break;
  }
  return op;
}

std::string DataLine(std::span<const std::uint8_t> bytes, std::uint8_t length, const std::string& instruction) {
  std::string text = "DB ";
  for (std::uint8_t i = 0; i < length; ++i) {
    if (i > 0) text += ", ";
    text += HexNumber(bytes[i]);
  }
  return text + " ; " + instruction;
}

}  // namespace

std::array<Operand, kMaxOperands> SourceOperands(const Decoded& decoded) {
  std::array<Operand, kMaxOperands> operands{};
  for (std::size_t i = 0; i < static_cast<std::size_t>(decoded.form->OperandCount()); ++i) {
    operands[i] = SourceOperand(decoded.operands[i]);
  }
  return operands;
}

std::string FormatInstruction(const Decoded& decoded) {
  std::string text(decoded.form->mnemonic);
  const std::array<Operand, kMaxOperands> operands = SourceOperands(decoded);
  for (std::size_t i = 0; i < static_cast<std::size_t>(decoded.form->OperandCount()); ++i) {
    text += i == 0 ? " " : ", ";
    text += OperandText(operands[i], decoded.form->operands[i].kind);
  }
  return text;
}

Disassembly DisassembleOne(std::span<const std::uint8_t> bytes, std::uint32_t address) {
  Disassembly result;
  Decoded decoded;
  switch (Decode(bytes, address, decoded)) {
    case DecodeStatus::kTooFewBytes:
      result.text = bytes.empty() ? "no bytes" : "too few bytes for the instruction starting " + HexNumber(bytes[0]);
      return result;
    case DecodeStatus::kNoInstruction:
      result.text = "no instruction: " + HexNumber(bytes[0]);
      if (bytes.size() > 1 && IsOpcode(bytes[0])) result.text += " " + HexNumber(bytes[1]);
      return result;
    case DecodeStatus::kOk: break;
  }
  const std::string instruction = FormatInstruction(decoded);
  const std::array<Operand, kMaxOperands> operands = SourceOperands(decoded);
  const Encoding again = Encode(decoded.form->mnemonic,
                                std::span<const Operand>(operands.data(), static_cast<std::size_t>(decoded.form->OperandCount())),
                                address);
  bool same = again.length == decoded.length;
  for (std::uint8_t i = 0; same && i < decoded.length; ++i) same = again.bytes[i] == bytes[i];
  result.length = decoded.length;
  result.text = same ? instruction : DataLine(bytes, decoded.length, instruction);
  return result;
}

}  // namespace isa
