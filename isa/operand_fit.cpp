#include "operand_fit.h"

#include <cstdio>

namespace isa {
namespace {

using S = OperandSyntax;

OperandFit Fits(std::uint32_t raw, std::uint32_t raw2 = 0, bool viaEsfr = false) {
  return OperandFit{Fit::kFits, raw, raw2, viaEsfr};
}

// A misfit; its message is made only when the caller asks why (`why` set),
// so that trying the forms that do not fit stays cheap.
template <typename MakeMessage>
OperandFit OutOfRange(std::string* why, MakeMessage makeMessage) {
  if (why != nullptr) *why = makeMessage();
  return OperandFit{Fit::kOutOfRange, 0, 0, false};
}

OperandFit NoMatch() { return {}; }

std::string Signed(std::int64_t value) {
  if (value < 0) return "-" + HexNumber(static_cast<std::uint32_t>(-value));
  return HexNumber(static_cast<std::uint32_t>(value));
}

OperandFit ValueOutOfRange(OperandKind kind, std::int64_t value, std::string* why) {
  return OutOfRange(why, [&] { return std::string(KindName(kind)) + " out of range: " + Signed(value); });
}

bool InRange(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

bool EvenIn(std::int64_t value, std::int64_t low, std::int64_t high) { return InRange(value, low, high) && value % 2 == 0; }

// An immediate of a field `bits` wide: unsigned, or signed written as negative.
OperandFit Immediate(OperandKind kind, const Operand& op, int bits, bool allowNegative, std::string* why) {
  if (op.syntax != S::kImmediate) return NoMatch();
  if (!op.known) return Fits(0);
  const std::int64_t top = (std::int64_t{1} << bits) - 1;
  const std::int64_t bottom = allowNegative ? -(std::int64_t{1} << (bits - 1)) : 0;
  if (!InRange(op.value, bottom, top)) return ValueOutOfRange(kind, op.value, why);
  return Fits(static_cast<std::uint32_t>(op.value & top));
}

// A direct value that must lie in [low, high].
OperandFit Direct(OperandKind kind, const Operand& op, std::int64_t low, std::int64_t high, std::string* why) {
  if (op.syntax != S::kDirect) return NoMatch();
  if (!op.known) return Fits(0);
  if (!InRange(op.value, low, high)) return ValueOutOfRange(kind, op.value, why);
  return Fits(static_cast<std::uint32_t>(op.value));
}

// reg: a GPR of the width the form works on, or an SFR by its word address.
// An ESFR address maps onto the same short field; the program must then
// stand in an EXTR sequence for the CPU to reach the ESFR.
OperandFit ShortRegister(OperandKind kind, const Operand& op, OperandSyntax gprSyntax, std::string* why) {
  if (op.syntax == gprSyntax) return op.reg < 16 ? Fits(kFirstGprShortAddress + op.reg) : NoMatch();
  if (op.syntax != S::kDirect) return NoMatch();
  if (!op.known) return Fits(0);
  if (EvenIn(op.value, kSfrBase, kSfrBase + 2 * 0xEF)) return Fits(static_cast<std::uint32_t>((op.value - kSfrBase) / 2));
  if (EvenIn(op.value, kEsfrBase, kEsfrBase + 2 * 0xEF))
    return Fits(static_cast<std::uint32_t>((op.value - kEsfrBase) / 2), 0, true);
  return OutOfRange(why, [&] { return std::string(KindName(kind)) + ": " + Signed(op.value) +
                    " is no short register address (SFR 0FE00h-0FFDEh, ESFR 0F000h-0F1DEh, even)"; });
}

// bitoff: a word of the bit-addressable RAM or SFR area, or a GPR.
struct BitWord {
  bool ok;
  std::uint32_t raw;
  bool viaEsfr;
};

BitWord BitWordOf(std::int64_t address) {
  if (EvenIn(address, kBitRamBase, kBitRamBase + 0xFE))
    return {true, static_cast<std::uint32_t>((address - kBitRamBase) / 2), false};
  if (EvenIn(address, kBitSfrBase, kBitSfrBase + 2 * 0x6F))
    return {true, static_cast<std::uint32_t>(0x80 + (address - kBitSfrBase) / 2), false};
  if (EvenIn(address, kBitEsfrBase, kBitEsfrBase + 2 * 0x6F))
    return {true, static_cast<std::uint32_t>(0x80 + (address - kBitEsfrBase) / 2), true};
  return {false, 0, false};
}

std::string NoBitWord(OperandKind kind, std::int64_t value) {
  return std::string(KindName(kind)) + ": " + Signed(value) +
         " is not bit-addressable (0FD00h-0FDFEh, 0FF00h-0FFDEh, 0F100h-0F1DEh, even)";
}

OperandFit Bitoff(const Operand& op, std::string* why) {
  if (op.syntax == S::kWordRegister) return op.reg < 16 ? Fits(kFirstGprShortAddress + op.reg) : NoMatch();
  if (op.syntax != S::kDirect) return NoMatch();
  if (!op.known) return Fits(0);
  const BitWord word = BitWordOf(op.value);
  if (!word.ok) return OutOfRange(why, [&] { return std::string(NoBitWord(OperandKind::kBitoff, op.value)); });
  return Fits(word.raw, 0, word.viaEsfr);
}

OperandFit BitAddress(const Operand& op, std::string* why) {
  if (op.syntax == S::kRegisterBit) {
    if (op.reg >= 16) return NoMatch();
    if (op.bit > 15) return OutOfRange(why, [&] { return std::string("bit position out of range: " + HexNumber(op.bit)); });
    return Fits(kFirstGprShortAddress + op.reg, op.bit);
  }
  if (op.syntax != S::kBit) return NoMatch();
  if (!op.known) return Fits(0);
  if (op.bit > 15) return OutOfRange(why, [&] { return std::string("bit position out of range: " + HexNumber(op.bit)); });
  const BitWord word = BitWordOf(op.value);
  if (!word.ok) return OutOfRange(why, [&] { return std::string(NoBitWord(OperandKind::kBitAddr, op.value)); });
  return Fits(word.raw, op.bit, word.viaEsfr);
}

// rel: the target as a signed count of words from the next instruction,
// within the instruction's code segment (the offset wraps inside it).
OperandFit Relative(const Operand& op, std::uint32_t address, std::uint8_t length, std::string* why) {
  if (op.syntax != S::kDirect) return NoMatch();
  if (!op.known) return Fits(0);
  if (!InRange(op.value, 0, 0xFFFFFF)) return ValueOutOfRange(OperandKind::kRel, op.value, why);
  const auto target = static_cast<std::uint32_t>(op.value);
  if (target % 2 != 0) return OutOfRange(why, [&] { return std::string("jump target " + HexNumber(target) + " is odd"); });
  if ((target >> 16) != (address >> 16))
    return OutOfRange(why, [&] { return std::string("jump target " + HexNumber(target) + " is not in the instruction's segment"); });
  const std::uint32_t next = address + length;
  const auto delta = static_cast<std::int16_t>(static_cast<std::uint16_t>((target - next) & 0xFFFF));
  if (delta % 2 != 0) return OutOfRange(why, [&] { return std::string("jump target " + HexNumber(target) + " is an odd distance away"); });
  if (!InRange(delta / 2, -128, 127))
    return OutOfRange(why, [&] { return std::string("jump target " + HexNumber(target) + " out of reach of a relative jump (" + Signed(delta) +
                      " bytes; -256..+254)"); });
  return Fits(static_cast<std::uint32_t>(delta / 2) & 0xFF);
}

// caddr: an even target in the instruction's own code segment.
OperandFit CodeAddress(const Operand& op, std::uint32_t address, std::string* why) {
  if (op.syntax != S::kDirect) return NoMatch();
  if (!op.known) return Fits(0);
  if (!InRange(op.value, 0, 0xFFFFFF)) return ValueOutOfRange(OperandKind::kCaddr, op.value, why);
  const auto target = static_cast<std::uint32_t>(op.value);
  if (target % 2 != 0) return OutOfRange(why, [&] { return std::string("jump target " + HexNumber(target) + " is odd"); });
  if ((target >> 16) != (address >> 16))
    return OutOfRange(why, [&] { return std::string("jump target " + HexNumber(target) + " is not in the instruction's segment (use JMPS/CALLS)"); });
  return Fits(target & 0xFFFF);
}

OperandFit RegisterOf(const Operand& op, OperandSyntax syntax, std::uint8_t limit, std::string* why) {
  if (op.syntax != syntax || op.reg >= 16) return NoMatch();
  if (op.reg > limit) return OutOfRange(why, [&] { return std::string("only R0..R" + std::to_string(limit) + " may be used here"); });
  return Fits(op.reg);
}

}  // namespace

std::string HexNumber(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  std::string result = text;
  if (result[0] >= 'A') result.insert(result.begin(), '0');
  return result + "h";
}

const char* KindName(OperandKind kind) {
  switch (kind) {
    case OperandKind::kNone: return "nothing";
    case OperandKind::kRw: return "Rw";
    case OperandKind::kRb: return "Rb";
    case OperandKind::kRegWord: return "reg";
    case OperandKind::kRegByte: return "reg";
    case OperandKind::kMem: return "mem";
    case OperandKind::kIndirect: return "[Rw]";
    case OperandKind::kIndirect2: return "[Rw]";
    case OperandKind::kPostInc: return "[Rw+]";
    case OperandKind::kPostInc2: return "[Rw+]";
    case OperandKind::kPreDec: return "[-Rw]";
    case OperandKind::kIndexed: return "[Rw+#data16]";
    case OperandKind::kData3: return "#data3";
    case OperandKind::kData4: return "#data4";
    case OperandKind::kData8: return "#data8";
    case OperandKind::kData16: return "#data16";
    case OperandKind::kMask8: return "#mask8";
    case OperandKind::kBitoff: return "bitoff";
    case OperandKind::kBitAddr: return "bitaddr";
    case OperandKind::kRel: return "rel";
    case OperandKind::kCaddr: return "caddr";
    case OperandKind::kSeg: return "seg";
    case OperandKind::kCaddrOfSeg: return "caddr";
    case OperandKind::kSegImm: return "#seg";
    case OperandKind::kPagImm: return "#pag";
    case OperandKind::kIrang2: return "#irang2";
    case OperandKind::kTrap7: return "#trap7";
    case OperandKind::kCond: return "cc";
  }
  return "?";
}

OperandFit FitOperand(OperandKind kind, const Operand& op, std::uint32_t address, std::uint8_t length,
                      std::string* why) {
  switch (kind) {
    case OperandKind::kNone: return NoMatch();
    case OperandKind::kRw: return RegisterOf(op, S::kWordRegister, 15, why);
    case OperandKind::kRb: return RegisterOf(op, S::kByteRegister, 15, why);
    case OperandKind::kRegWord: return ShortRegister(kind, op, S::kWordRegister, why);
    case OperandKind::kRegByte: return ShortRegister(kind, op, S::kByteRegister, why);
    case OperandKind::kMem: return Direct(kind, op, 0, 0xFFFF, why);
    case OperandKind::kIndirect: return RegisterOf(op, S::kIndirect, 15, why);
    case OperandKind::kIndirect2: return RegisterOf(op, S::kIndirect, 3, why);
    case OperandKind::kPostInc: return RegisterOf(op, S::kPostIncrement, 15, why);
    case OperandKind::kPostInc2: return RegisterOf(op, S::kPostIncrement, 3, why);
    case OperandKind::kPreDec: return RegisterOf(op, S::kPreDecrement, 15, why);
    case OperandKind::kIndexed: {
      if (op.syntax != S::kIndexed || op.reg >= 16) return NoMatch();
      if (!op.known) return Fits(op.reg);
      if (!InRange(op.value, -0x8000, 0xFFFF)) return ValueOutOfRange(kind, op.value, why);
      return Fits(op.reg, static_cast<std::uint32_t>(op.value & 0xFFFF));
    }
    case OperandKind::kData3: return Immediate(kind, op, 3, false, why);
    case OperandKind::kData4: return Immediate(kind, op, 4, false, why);
    case OperandKind::kData8: return Immediate(kind, op, 8, true, why);
    case OperandKind::kData16: return Immediate(kind, op, 16, true, why);
    case OperandKind::kMask8: return Immediate(kind, op, 8, true, why);
    case OperandKind::kBitoff: return Bitoff(op, why);
    case OperandKind::kBitAddr: return BitAddress(op, why);
    case OperandKind::kRel: return Relative(op, address, length, why);
    case OperandKind::kCaddr: return CodeAddress(op, address, why);
    case OperandKind::kSeg: return Direct(kind, op, 0, 0xFF, why);
    case OperandKind::kCaddrOfSeg: {
      OperandFit fit = Direct(kind, op, 0, 0xFFFF, why);
      if (fit.fit == Fit::kFits && fit.raw % 2 != 0) return OutOfRange(why, [&] { return std::string("jump target " + HexNumber(fit.raw) + " is odd"); });
      return fit;
    }
    case OperandKind::kSegImm: return Immediate(kind, op, 8, false, why);
    case OperandKind::kPagImm: return Immediate(kind, op, 10, false, why);
    case OperandKind::kIrang2: {
      if (op.syntax != S::kImmediate) return NoMatch();
      if (!op.known) return Fits(0);
      if (!InRange(op.value, 1, 4)) return ValueOutOfRange(kind, op.value, why);
      return Fits(static_cast<std::uint32_t>(op.value - 1));
    }
    case OperandKind::kTrap7: return Immediate(kind, op, 7, false, why);
    case OperandKind::kCond: {
      if (op.syntax != S::kCondition) return NoMatch();
      if (!InRange(op.value, 0, 15)) return ValueOutOfRange(kind, op.value, why);
      return Fits(static_cast<std::uint32_t>(op.value));
    }
  }
  return NoMatch();
}

}  // namespace isa
