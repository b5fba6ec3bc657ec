// Operands as the assembler's front end hands them over, written short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assembler_interface.h"

namespace isa::testing {

Operand Rw(int n);
Operand Rl(int n);  // RLn
Operand Rh(int n);  // RHn
Operand Imm(std::int64_t value);
Operand Dir(std::int64_t value);
Operand Ind(int n);
Operand PostInc(int n);
Operand PreDec(int n);
Operand Idx(int n, std::int64_t displacement);
Operand Cc(int code);
Operand Bit(std::int64_t word, int bit);
Operand RegBit(int n, int bit);
Operand Unknown(Operand operand);

// "08 35" for {0x08, 0x35}: how the manual writes an instruction's bytes.
std::string HexBytes(const std::uint8_t* bytes, std::size_t length);
std::string HexBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace isa::testing
