// The watchdog timer: WDT counts from its reload value (WDTREL, WDTCON's
// high byte, as WDT's high byte) up to FFFFh at fCPU/2 (WDTIN = 0) or
// fCPU/128 (WDTIN = 1); its overflow resets the chip (the run stops with
// kWatchdogReset, WDTR set in WDTCON). It runs from reset; DISWDT before
// EINIT turns it off, SRVWDT starts it again from the reload value.
#include "cpu_state.h"

namespace agsi::cpu {
namespace {

constexpr std::int64_t kSlowPrescale = 128;
constexpr std::int64_t kFastPrescale = 2;
constexpr std::uint16_t kWdtin = 1u << 0;
constexpr std::uint16_t kWdtr = 1u << 1;  // the last reset came from the watchdog

std::int64_t Prescale(std::uint16_t control) { return (control & kWdtin) != 0 ? kSlowPrescale : kFastPrescale; }

}  // namespace

void Cpu::State::MarkWatchdogReset() { Poke16(kAddrWdtcon, static_cast<std::uint16_t>(Peek16(kAddrWdtcon) | kWdtr)); }

void Cpu::State::ServiceWatchdog() {
  watchdogStart = Now();
  recheck = true;  // the run loop's limit moves
}

std::uint64_t Cpu::State::WatchdogDeadline() const {
  if (watchdogDisabled) return UINT64_MAX;
  const std::uint16_t control = Peek16(kAddrWdtcon);
  const std::int64_t counts = 0x10000 - std::int64_t{control & 0xFF00u};
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, watchdogStart + counts * Prescale(control)));
}

std::uint16_t Cpu::State::WatchdogCount() const {
  const std::uint16_t control = Peek16(kAddrWdtcon);
  const std::int64_t counted = (Now() - watchdogStart) / Prescale(control);
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(std::int64_t{control & 0xFF00u} + counted, 0, 0xFFFF));
}

}  // namespace agsi::cpu
