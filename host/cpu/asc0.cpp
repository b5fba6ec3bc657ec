// ASC0's transmitter in asynchronous mode (see peripherals.h). A byte
// written to S0TBUF is sent when the baud rate generator runs (S0R): it
// goes to the console as it enters the shift register, S0TBIR is set then
// (the buffer is free), S0TIR one character time later.
//
// S0CON: S0M bits 2-0 (001: 8 data bits; 011: 7 + parity; 100, 101, 111:
// 9 bits), S0STP bit 3 (two stop bits), S0BRS bit 13, S0R bit 15. One
// bit lasts 16 x (2 + S0BRS) x (S0BG + 1) CPU cycles (the manual's
// asynchronous baud rate, fCPU / (16 x (2 + S0BRS) x (S0BRL + 1))).
#include "cpu_state.h"

namespace agsi::cpu {
namespace {

constexpr std::uint16_t kS0r = 1u << 15;
constexpr std::uint16_t kS0brs = 1u << 13;
constexpr std::uint16_t kS0stp = 1u << 3;

std::uint64_t CharacterCycles(std::uint16_t control, std::uint16_t reload) {
  const unsigned mode = control & 7u;
  const std::uint64_t dataBits = (mode == 4 || mode == 5 || mode == 7) ? 9 : 8;
  const std::uint64_t frame = 1 + dataBits + ((control & kS0stp) != 0 ? 2 : 1);
  const std::uint64_t bitCycles = 16u * (2u + ((control & kS0brs) != 0 ? 1u : 0u)) * (std::uint64_t{reload & 0x1FFFu} + 1);
  return frame * bitCycles;
}

}  // namespace

void Cpu::State::SendByte(std::uint8_t byte) {
  asc0.shifting = true;
  asc0.shiftEnd = sim.Clock() + CharacterCycles(Peek16(kAddrS0con), Peek16(kAddrS0bg));
  console.push_back(static_cast<char>(byte));
  if (consoleSink) consoleSink(static_cast<char>(byte));
  RaiseRequest(kAddrS0tbic);
}

// A write of S0TBUF (the byte to send) or S0CON (S0R may start a byte that waits).
void Cpu::State::WriteAsc0(std::uint32_t address, std::uint16_t value) {
  Poke16(address, value);
  if (address == kAddrS0tbuf) {
    asc0.buffer = static_cast<std::uint8_t>(value);
    asc0.bufferFull = true;
  }
  if (!asc0.shifting && asc0.bufferFull && (Peek16(kAddrS0con) & kS0r) != 0) {
    asc0.bufferFull = false;
    SendByte(asc0.buffer);
  }
}

void Cpu::State::SyncAsc0() {
  if (!asc0.shifting || sim.Clock() < asc0.shiftEnd) return;
  asc0.shifting = false;
  asc0.shiftEnd = UINT64_MAX;
  RaiseRequest(kAddrS0tic);
  if (asc0.bufferFull && (Peek16(kAddrS0con) & kS0r) != 0) {
    asc0.bufferFull = false;
    SendByte(asc0.buffer);
  }
}

}  // namespace agsi::cpu
