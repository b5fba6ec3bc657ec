// The arithmetic and logic unit: results and the PSW flags (N, C, V, Z, E)
// as the instruction set manual defines them for each operation, on words
// and on bytes. Pure functions of their operands; the caller merges the
// flags into PSW.
//
// Flags follow the manual's definitions (worked from them, see the tests):
// - E: the source operand is the lowest negative number (8000h / 80h);
// - Z: the result is zero (ADDC/SUBC: and Z was set before);
// - V: signed overflow; C: carry out of ADD, borrow of SUB/CMP;
// - N: the result's most significant bit.
#pragma once

#include <cstdint>

#include "cpu_state.h"

namespace agsi::cpu::alu {

struct Result {
  std::uint16_t value;
  std::uint16_t flags;  // N C V Z E bits of PSW
};

constexpr std::uint16_t SignBit(bool byte) { return byte ? 0x80 : 0x8000; }
constexpr std::uint16_t WidthMask(bool byte) { return byte ? 0xFF : 0xFFFF; }

constexpr std::uint16_t ZeroNegative(std::uint16_t value, bool byte) {
  std::uint16_t flags = 0;
  if ((value & WidthMask(byte)) == 0) flags |= kFlagZ;
  if ((value & SignBit(byte)) != 0) flags |= kFlagN;
  return flags;
}

constexpr std::uint16_t LowestNegative(std::uint16_t source, bool byte) {
  return (source & WidthMask(byte)) == SignBit(byte) ? kFlagE : 0;
}

// a + b + carry_in; `chained`: ADDC, where Z stays set only if it was.
constexpr Result Add(std::uint16_t a, std::uint16_t b, bool carryIn, bool chained, bool previousZ, bool byte) {
  const std::uint32_t mask = WidthMask(byte);
  const std::uint32_t sum = (a & mask) + (b & mask) + (carryIn ? 1u : 0u);
  const auto value = static_cast<std::uint16_t>(sum & mask);
  std::uint16_t flags = LowestNegative(b, byte) | ZeroNegative(value, byte);
  if (chained && !previousZ) flags &= static_cast<std::uint16_t>(~kFlagZ);
  if (sum > mask) flags |= kFlagC;
  const std::uint16_t sign = SignBit(byte);
  if (((a ^ value) & (b ^ value) & sign) != 0) flags |= kFlagV;
  return {value, flags};
}

// a - b - borrow_in; C is the borrow.
constexpr Result Sub(std::uint16_t a, std::uint16_t b, bool borrowIn, bool chained, bool previousZ, bool byte) {
  const std::uint32_t mask = WidthMask(byte);
  const std::uint32_t subtrahend = (b & mask) + (borrowIn ? 1u : 0u);
  const auto value = static_cast<std::uint16_t>(((a & mask) - subtrahend) & mask);
  std::uint16_t flags = LowestNegative(b, byte) | ZeroNegative(value, byte);
  if (chained && !previousZ) flags &= static_cast<std::uint16_t>(~kFlagZ);
  if (subtrahend > (a & mask)) flags |= kFlagC;
  const std::uint16_t sign = SignBit(byte);
  if (((a ^ b) & (a ^ value) & sign) != 0) flags |= kFlagV;
  return {value, flags};
}

// AND, OR, XOR, MOV-like results: E from the source, Z and N from the result, V and C cleared.
constexpr Result Logic(std::uint16_t value, std::uint16_t source, bool byte) {
  value &= WidthMask(byte);
  return {value, static_cast<std::uint16_t>(LowestNegative(source, byte) | ZeroNegative(value, byte))};
}

enum class Shift : std::uint8_t { kShl, kShr, kAshr, kRol, kRor };

// Shifts and rotates of a word by 0..15. C: the last bit shifted (rotated)
// out; V (SHR, ASHR, ROR): a 1 was shifted out of the carry at some step,
// i.e. one of the bits that went out before the last one was 1; E cleared.
constexpr Result ShiftWord(Shift kind, std::uint16_t a, unsigned count) {
  count &= 15;
  std::uint32_t value = a;
  bool carry = false;
  bool lostOne = false;
  for (unsigned i = 0; i < count; ++i) {
    lostOne = lostOne || carry;
    switch (kind) {
      case Shift::kShl:
        carry = (value & 0x8000u) != 0;
        value = (value << 1) & 0xFFFFu;
        break;
      case Shift::kRol:
        carry = (value & 0x8000u) != 0;
        value = ((value << 1) | (carry ? 1u : 0u)) & 0xFFFFu;
        break;
      case Shift::kShr:
        carry = (value & 1u) != 0;
        value >>= 1;
        break;
      case Shift::kAshr:
        carry = (value & 1u) != 0;
        value = (value >> 1) | (value & 0x8000u);
        break;
      case Shift::kRor:
        carry = (value & 1u) != 0;
        value = (value >> 1) | (carry ? 0x8000u : 0u);
        break;
    }
  }
  const auto result = static_cast<std::uint16_t>(value);
  std::uint16_t flags = ZeroNegative(result, false);
  if (carry) flags |= kFlagC;
  if (lostOne && (kind == Shift::kShr || kind == Shift::kAshr || kind == Shift::kRor)) flags |= kFlagV;
  return {result, flags};
}

// PRIOR: the number of left shifts that bring the source's first 1 to bit 15
// (0 for 0); Z when the source is zero, the other flags cleared.
constexpr Result Prior(std::uint16_t source) {
  if (source == 0) return {0, kFlagZ};
  std::uint16_t count = 0;
  while ((source & 0x8000u) == 0) {
    source = static_cast<std::uint16_t>(source << 1);
    ++count;
  }
  return {count, 0};
}

// MUL/MULU: the 32-bit product for MDH:MDL. Z: product zero; N: its bit 31;
// V: the product does not fit a word of its kind (signed or unsigned);
// C and E cleared.
struct Product {
  std::uint32_t value;
  std::uint16_t flags;
};
constexpr Product Multiply(std::uint16_t a, std::uint16_t b, bool isSigned) {
  std::uint32_t product;
  bool overflow;
  if (isSigned) {
    const std::int32_t p = std::int32_t{static_cast<std::int16_t>(a)} * std::int32_t{static_cast<std::int16_t>(b)};
    product = static_cast<std::uint32_t>(p);
    overflow = p < -32768 || p > 32767;
  } else {
    product = std::uint32_t{a} * std::uint32_t{b};
    overflow = product > 0xFFFFu;
  }
  std::uint16_t flags = 0;
  if (product == 0) flags |= kFlagZ;
  if ((product & 0x80000000u) != 0) flags |= kFlagN;
  if (overflow) flags |= kFlagV;
  return {product, flags};
}

// DIV/DIVU (16 by 16) and DIVL/DIVLU (32 by 16): quotient for MDL,
// remainder for MDH (the remainder takes the dividend's sign, the
// quotient rounds towards zero). V: division by zero or a quotient that
// does not fit a word of its kind; MD then keeps its old value (the manual
// leaves the result undefined; we keep it unchanged). Z, N from the quotient.
struct Division {
  std::uint16_t quotient;
  std::uint16_t remainder;
  std::uint16_t flags;
  bool stored;  // false on overflow: MD unchanged
};
constexpr Division Divide(std::uint32_t dividend, std::uint16_t divisor, bool isSigned, bool isLong) {
  if (divisor == 0) return {0, 0, kFlagV, false};
  std::int64_t q;
  std::int64_t r;
  bool fits;
  if (isSigned) {
    const std::int64_t n = isLong ? std::int64_t{static_cast<std::int32_t>(dividend)}
                                  : std::int64_t{static_cast<std::int16_t>(dividend & 0xFFFFu)};
    const std::int64_t d = static_cast<std::int16_t>(divisor);
    q = n / d;
    r = n % d;
    fits = q >= -32768 && q <= 32767;
  } else {
    const std::int64_t n = isLong ? std::int64_t{dividend} : std::int64_t{dividend & 0xFFFFu};
    q = n / divisor;
    r = n % divisor;
    fits = q <= 0xFFFF;
  }
  if (!fits) return {0, 0, kFlagV, false};
  const auto quotient = static_cast<std::uint16_t>(q & 0xFFFF);
  return {quotient, static_cast<std::uint16_t>(r & 0xFFFF), ZeroNegative(quotient, false), true};
}

}  // namespace agsi::cpu::alu
