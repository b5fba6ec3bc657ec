#include "peripheral_events.h"

#include <stdexcept>
#include <string>

#include "assembler_interface.h"

namespace agsi::cpu::peripherals {
namespace {

const isa::ChipRegister& Find(std::string_view name) {
  const isa::ChipRegister* reg = isa::FindChipRegister(name);
  if (reg == nullptr) throw std::logic_error("the chip's register table has no " + std::string(name));
  return *reg;
}

}  // namespace

std::uint16_t RegisterAddress(std::string_view name) { return Find(name).address; }
std::uint16_t RegisterResetValue(std::string_view name) { return Find(name).resetValue; }

std::array<std::uint16_t, static_cast<std::size_t>(RequestSource::kCount)> RequestLog::LookUpControls() {
  // The watchdog's reset has no xxIC register: its slot is never used as one.
  return {RegisterAddress("T2IC"), RegisterAddress("T3IC"), RegisterAddress("T4IC"),
          RegisterAddress("S0TIC"), RegisterAddress("S0TBIC"), 0};
}

void RequestLog::Raise(RequestSource source, std::uint64_t cycle) {
  std::uint64_t& slot = cycles_[Index(source)];
  if (slot == kNever) slot = cycle;
}

std::uint64_t RequestLog::Earliest() const {
  std::uint64_t earliest = kNever;
  for (std::uint64_t cycle : cycles_) earliest = cycle < earliest ? cycle : earliest;
  return earliest;
}

void RequestLog::Deliver(InterruptSink& sink) {
  constexpr std::size_t kReset = static_cast<std::size_t>(RequestSource::kWatchdogReset);
  for (std::uint64_t next = Earliest(); next != kNever; next = Earliest()) {
    // A reset on the same cycle as interrupt requests goes first: the
    // chip's reset clears the request flags, and the core's reset (which
    // resets these models too) drops what is still pending here.
    if (cycles_[kReset] == next) {
      cycles_[kReset] = kNever;
      sink.RequestWatchdogReset(next);
      continue;
    }
    for (std::size_t i = 0; i < cycles_.size(); ++i) {
      if (cycles_[i] != next) continue;
      cycles_[i] = kNever;
      sink.RequestInterrupt(controlAddresses_[i], next);
    }
  }
}

}  // namespace agsi::cpu::peripherals
