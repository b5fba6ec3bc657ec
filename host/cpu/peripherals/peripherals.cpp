#include "peripherals.h"

#include <algorithm>

namespace agsi::cpu::peripherals {
namespace {

constexpr std::uint32_t kSegmentZeroEnd = 0x10000;

}  // namespace

Peripherals::Peripherals(OutputSink& output) : gpt1_(requests_, output), asc0_(requests_, output), watchdog_(requests_, output) {}

bool Peripherals::Owns(std::uint32_t address) const {
  if (address >= kSegmentZeroEnd) return false;
  const auto word = static_cast<std::uint16_t>(address & ~1u);
  return gpt1_.Owns(word) || asc0_.Owns(word) || watchdog_.Owns(word);
}

std::uint16_t Peripherals::Read(std::uint32_t address, std::uint64_t cycle) {
  const auto word = static_cast<std::uint16_t>(address & ~1u);
  if (gpt1_.Owns(word)) return gpt1_.Read(word, cycle);
  if (asc0_.Owns(word)) return asc0_.Read(word, cycle);
  if (watchdog_.Owns(word)) return watchdog_.Read(word, cycle);
  return 0;
}

void Peripherals::Write(std::uint32_t address, std::uint16_t value, std::uint64_t cycle) {
  const auto word = static_cast<std::uint16_t>(address & ~1u);
  if (gpt1_.Owns(word)) {
    gpt1_.Write(word, value, cycle);
  } else if (asc0_.Owns(word)) {
    asc0_.Write(word, value, cycle);
  } else if (watchdog_.Owns(word)) {
    watchdog_.Write(word, value, cycle);
  }
}

std::uint64_t Peripherals::NextEvent() const {
  // A request raised by a Read or Write that brought a model past its
  // event waits for delivery: that is due at once.
  return std::min({requests_.Earliest(), gpt1_.NextEvent(), asc0_.NextEvent(), watchdog_.NextEvent()});
}

void Peripherals::RunUntil(std::uint64_t cycle, InterruptSink& sink) {
  gpt1_.CatchUp(cycle);
  asc0_.CatchUp(cycle);
  watchdog_.CatchUp(cycle);
  requests_.Deliver(sink);
}

void Peripherals::Reset(std::uint64_t cycle, ResetSource source) {
  requests_.Clear();
  gpt1_.Reset(cycle);
  asc0_.Reset(cycle);
  watchdog_.Reset(cycle, source);
}

void Peripherals::ServiceWatchdog(std::uint64_t cycle) { watchdog_.Service(cycle); }

bool Peripherals::DisableWatchdog(std::uint64_t cycle) { return watchdog_.Disable(cycle); }

void Peripherals::EndInitialization(std::uint64_t cycle) {
  watchdog_.CatchUp(cycle);
  watchdog_.EndInitialization();
}

}  // namespace agsi::cpu::peripherals
