// The one way the host and the plug-ins write a number in hexadecimal: "0x"
// and upper-case digits, at least `digits` of them ("0x040002", "0xFF").
#pragma once

#include <cstdint>
#include <string>

namespace agsi {

inline std::string HexText(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return "0x" + text;
}

}  // namespace agsi
