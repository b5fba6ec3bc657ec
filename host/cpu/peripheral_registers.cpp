// The modelled peripherals' registers as the program reads and writes
// them (routed here for the words data_memory.cpp marks kPeripheral), and
// their place in the run loop: events when due, reset, the host's clock
// restarting.
#include "cpu_state.h"

namespace agsi::cpu {

std::uint16_t Cpu::State::ReadPeripheral(std::uint32_t address) {
  switch (address) {
    case kAddrT2: case kAddrT3: case kAddrT4:
      SyncGpt1();
      return gpt1.timers[(address - kAddrT2) / 2].value;
    case kAddrT2con: case kAddrT3con: case kAddrT4con:
      SyncGpt1();
      return gpt1.timers[(address - kAddrT2con) / 2].control;
    case kAddrWdt: return WatchdogCount();
    default: return Peek16(address);
  }
}

void Cpu::State::WritePeripheral(std::uint32_t address, std::uint16_t value) {
  switch (address) {
    case kAddrT2: case kAddrT3: case kAddrT4:
      SyncGpt1();
      gpt1.timers[(address - kAddrT2) / 2].value = value;
      Poke16(address, value);
      ScheduleGpt1();
      break;
    case kAddrT2con: case kAddrT3con: case kAddrT4con:
      SyncGpt1();
      gpt1.timers[(address - kAddrT2con) / 2].control = value;
      gpt1.timers[(address - kAddrT2con) / 2].since = Now();
      Poke16(address, value);
      ScheduleGpt1();
      break;
    case kAddrS0tbuf:
    case kAddrS0con: WriteAsc0(address, value); break;
    case kAddrWdt: break;  // read-only: SRVWDT reloads it
    default: Poke16(address, value); break;  // S0BG, WDTCON: read when used
  }
}

void Cpu::State::RunPeripherals() {
  const std::uint64_t now = sim.Clock();
  if (now >= gpt1.nextEvent) {
    SyncGpt1();
    ScheduleGpt1();
  }
  if (now >= asc0.shiftEnd) SyncAsc0();
}

void Cpu::State::FollowClock() {
  const std::uint64_t now = sim.Clock();
  if (now >= lastClock) {
    lastClock = now;
    return;
  }
  const std::uint64_t back = lastClock - now;
  // Deadlines already passed stay due at once.
  const auto shift = [back](std::uint64_t& deadline) {
    if (deadline != UINT64_MAX) deadline = deadline > back ? deadline - back : 0;
  };
  watchdogStart -= static_cast<std::int64_t>(back);
  for (Gpt1State::Timer& t : gpt1.timers) t.since -= static_cast<std::int64_t>(back);
  shift(gpt1.nextEvent);
  shift(asc0.shiftEnd);
  lastClock = now;
}

void Cpu::State::ResetPeripherals() {
  gpt1 = {};
  for (Gpt1State::Timer& t : gpt1.timers) t.since = Now();
  asc0 = {};
  lastClock = sim.Clock();
}

}  // namespace agsi::cpu
