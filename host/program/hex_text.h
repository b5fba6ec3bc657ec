// Numbers in hexadecimal as the host shows them to a user: "0x" and
// upper-case digits, zero-padded to a width.
#pragma once

#include <cstdint>
#include <string>

namespace agsi::host::program {

// "0x" and at least `digits` digits: HexText(0x4A, 4) is "0x004A".
std::string HexText(uint64_t value, int digits);
// Digits enough for every value of a register with this mask (0xFF: 2).
int HexDigitsFor(uint32_t mask);

}  // namespace agsi::host::program
