// The one way the host and the plug-ins write a number in hexadecimal: "0x"
// and upper-case digits, at least `digits` of them ("0x040002", "0xFF").
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace agsi {

inline std::string HexText(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  int count = 1;
  while (count < 16 && (value >> (4 * count)) != 0) ++count;
  count = std::clamp(digits, count, 16);
  char text[2 + 16] = {'0', 'x'};
  for (int i = count - 1; i >= 0; --i, value >>= 4) text[2 + i] = kDigits[value & 0xF];
  return std::string(text, static_cast<std::size_t>(2 + count));
}

// Digits enough for every value of a register with this mask (0xFF: 2).
inline int HexDigitsFor(uint32_t mask) {
  int digits = 1;
  while (digits < 8 && (mask >> (4 * digits)) != 0) ++digits;
  return digits;
}

}  // namespace agsi
