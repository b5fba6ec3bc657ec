// The core's side of the on-chip peripherals (peripherals/): the requests
// and output they hand back. Their clock is State::PeripheralClock; their
// registers are routed to them by data_memory.cpp, their
// events taken by the run loop.
#include "cpu_state.h"

namespace agsi::cpu {

void Cpu::State::RequestInterrupt(std::uint16_t controlAddress, std::uint64_t) {
  WriteControl(controlAddress, static_cast<std::uint16_t>(ReadControl(controlAddress) | kIcRequest));
  recheck = true;
}

void Cpu::State::RequestWatchdogReset(std::uint64_t) {
  watchdogExpired = true;
  recheck = true;
}

void Cpu::State::ConsoleByte(std::uint8_t byte, std::uint64_t) {
  console.push_back(static_cast<char>(byte));
  if (consoleSink) consoleSink(static_cast<char>(byte));
}

void Cpu::State::Report(std::string_view message, std::uint64_t) {
  sim.Message("at " + CodeAddressText(instructionAddress) + ": " + std::string(message));
}

}  // namespace agsi::cpu
