// The chip's registers by the manual's names, for the host program, its
// scripts and the debugger: GPRs and byte registers through CP, IP and
// CSP, and every register of the chip's table, read and written as the
// program would (core registers, the host's, peripherals worked out).
#include <algorithm>
#include <cctype>

#include "cpu_state.h"

namespace agsi::cpu {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::uint16_t> Cpu::ReadRegister(std::string_view name) const {
  const State& s = *state_;
  if (SameName(name, "IP")) return s.ip;
  for (unsigned n = 0; n < 16; ++n) {
    if (SameName(name, "R" + std::to_string(n))) return s.Gpr(n);
  }
  for (unsigned n = 0; n < 8; ++n) {
    if (SameName(name, "RL" + std::to_string(n))) return s.ByteGpr(2 * n);
    if (SameName(name, "RH" + std::to_string(n))) return s.ByteGpr(2 * n + 1);
  }
  const isa::ChipRegister* reg = isa::FindChipRegister(name);
  if (reg == nullptr) return std::nullopt;
  switch (s.wordKinds[(reg->address - kInternalFirst) / 2]) {
    case WordKind::kCore: return s.CoreRegister(reg->address);
    case WordKind::kPeripheral: {
      // The models are brought up to the clock when read; that changes no
      // state the program could tell apart.
      State& state = const_cast<State&>(s);
      return state.periph.Read(reg->address, state.PeripheralClock());
    }
    case WordKind::kHost:
      for (const host::ChipRegister& r : s.sim.Sfrs()) {
        if (r.address == reg->address) return r.value;
      }
      return std::nullopt;
    default: return s.Peek16(reg->address);
  }
}

bool Cpu::WriteRegister(std::string_view name, std::uint16_t value) {
  State& s = *state_;
  s.recheck = true;
  if (SameName(name, "IP")) {
    s.ip = static_cast<std::uint16_t>(value & ~1u);
    return true;
  }
  if (SameName(name, "CSP")) {
    s.csp = value & 0xFFu;
    return true;
  }
  for (unsigned n = 0; n < 16; ++n) {
    if (SameName(name, "R" + std::to_string(n))) {
      s.SetGpr(n, value);
      return true;
    }
  }
  for (unsigned n = 0; n < 8; ++n) {
    if (SameName(name, "RL" + std::to_string(n)) || SameName(name, "RH" + std::to_string(n))) {
      s.SetByteGpr(2 * n + (std::toupper(static_cast<unsigned char>(name[1])) == 'H' ? 1 : 0),
                   static_cast<std::uint8_t>(value));
      return true;
    }
  }
  const isa::ChipRegister* reg = isa::FindChipRegister(name);
  if (reg == nullptr) return false;
  if (s.knownHostRegisters != s.sim.Sfrs().size()) s.ClassifyInternalWords();
  s.WriteInternal(reg->address, value);
  return true;
}

}  // namespace agsi::cpu
