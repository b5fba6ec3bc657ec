// A stand-in for the instruction table while it is being written: NOP
// (CC 00) and two registers, enough for the directive and expression tests.
// Built only when the real table (target agsi_isa) is absent.
#include <cstring>

#include "assembler_interface.h"

namespace isa {
namespace {
constexpr ChipRegister kRegisters[] = {{"P2", 0xFFC0, 0, true}, {"DP2", 0xFFC2, 0, true}};
bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}
}  // namespace

Encoding Encode(std::string_view mnemonic, std::span<const Operand> operands, std::uint32_t) {
  Encoding e;
  if (Same(mnemonic, "NOP") && operands.empty()) {
    e.bytes[0] = 0xCC;
    e.length = 2;
  } else {
    e.error = "no such form";
  }
  return e;
}
Disassembly DisassembleOne(std::span<const std::uint8_t> bytes, std::uint32_t) {
  if (bytes.size() >= 2 && bytes[0] == 0xCC && bytes[1] == 0) return {2, "NOP"};
  return {0, "not an instruction"};
}
std::span<const ChipRegister> ChipRegisters() { return kRegisters; }
const ChipRegister* FindChipRegister(std::string_view name) {
  for (const ChipRegister& r : kRegisters) {
    if (Same(r.name, name)) return &r;
  }
  return nullptr;
}
bool IsMnemonic(std::string_view name) { return Same(name, "NOP"); }
}  // namespace isa
