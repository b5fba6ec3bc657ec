// The host's one hexadecimal formatter, for reports, messages and windows.
#include "hex_text.h"

#include <cstdio>

namespace agsi::host::program {

std::string HexText(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

int HexDigitsFor(uint32_t mask) {
  int digits = 1;
  while (digits < 8 && (mask >> (4 * digits)) != 0) ++digits;
  return digits;
}

}  // namespace agsi::host::program
