#include "gpt1.h"

#include <algorithm>
#include <cstdio>

namespace agsi::cpu::peripherals {
namespace {

constexpr std::uint64_t kOverflowSpan = 0x10000;
// T2I/T4I in reload mode: bit 2 selects T3OTL as the trigger, bits 0-1
// which of its transitions (01 rising, 10 falling, 11 both; 00 none).
constexpr std::uint16_t kTriggerFromToggleLatch = 0b100;
constexpr std::uint16_t kTriggerRising = 0b001;
constexpr std::uint16_t kTriggerFalling = 0b010;

const char* TimerName(RequestSource source) {
  switch (source) {
    case RequestSource::kT2: return "T2";
    case RequestSource::kT3: return "T3";
    default: return "T4";
  }
}

}  // namespace

Gpt1::Gpt1(RequestLog& requests, OutputSink& output) : requests_(requests), output_(output) {
  const char* counts[] = {"T2", "T3", "T4"};
  const char* controls[] = {"T2CON", "T3CON", "T4CON"};
  const RequestSource sources[] = {RequestSource::kT2, RequestSource::kT3, RequestSource::kT4};
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    timers_[i].countAddress = RegisterAddress(counts[i]);
    timers_[i].controlAddress = RegisterAddress(controls[i]);
    timers_[i].request = sources[i];
    timers_[i].countReset = RegisterResetValue(counts[i]);
    timers_[i].controlReset = RegisterResetValue(controls[i]);
  }
  Reset(0);
}

void Gpt1::Reset(std::uint64_t cycle) {
  for (Timer& timer : timers_) {
    timer.count = timer.countReset;
    timer.control = timer.controlReset;
    timer.prescaler = {cycle, kBaseDivider << (timer.control & kInputMask)};
  }
  now_ = cycle;
}

bool Gpt1::Owns(std::uint16_t address) const {
  return std::any_of(timers_.begin(), timers_.end(), [address](const Timer& timer) {
    return timer.countAddress == address || timer.controlAddress == address;
  });
}

Gpt1::Timer* Gpt1::Find(std::uint16_t address) {
  for (Timer& timer : timers_) {
    if (timer.countAddress == address || timer.controlAddress == address) return &timer;
  }
  return nullptr;
}

bool Gpt1::Counting(const Timer& timer) const {
  return (timer.control & kRun) != 0 && Mode(timer) == kModeTimer;
}

std::uint64_t Gpt1::OverflowCycle(const Timer& timer) const {
  if (!Counting(timer)) return kNever;
  // Counting up, FFFFh -> 0000h is the (10000h - count)-th count; counting
  // down, 0000h -> FFFFh is the (count + 1)-th.
  const std::uint64_t counts =
      (timer.control & kCountDown) != 0 ? std::uint64_t{timer.count} + 1 : kOverflowSpan - timer.count;
  return timer.prescaler.NthTickAfter(now_, counts);
}

std::uint64_t Gpt1::NextEvent() const {
  std::uint64_t next = kNever;
  for (const Timer& timer : timers_) next = std::min(next, OverflowCycle(timer));
  return next;
}

void Gpt1::AdvanceTo(std::uint64_t cycle) {
  for (Timer& timer : timers_) {
    if (!Counting(timer)) continue;
    const auto ticks = static_cast<std::uint16_t>(timer.prescaler.TicksBetween(now_, cycle) & 0xFFFF);
    timer.count = static_cast<std::uint16_t>((timer.control & kCountDown) != 0 ? timer.count - ticks
                                                                               : timer.count + ticks);
  }
  now_ = std::max(now_, cycle);
}

void Gpt1::CatchUp(std::uint64_t cycle) {
  while (true) {
    std::array<std::uint64_t, 3> due{};
    std::uint64_t next = kNever;
    for (std::size_t i = 0; i < timers_.size(); ++i) {
      due[i] = OverflowCycle(timers_[i]);
      next = std::min(next, due[i]);
    }
    if (next > cycle) break;
    AdvanceTo(next);
    // The auxiliary timers first: a reload of T3 reads their counts as
    // they stand after this same count.
    for (std::size_t i : {std::size_t{kT2}, std::size_t{kT4}, std::size_t{kT3}}) {
      if (due[i] == next) Overflow(timers_[i], next);
    }
  }
  AdvanceTo(cycle);
}

void Gpt1::Overflow(Timer& timer, std::uint64_t cycle) {
  requests_.Raise(timer.request, cycle);
  if (&timer != &timers_[kT3]) return;
  timer.control ^= kToggleLatch;
  ReloadFromAuxiliaries((timer.control & kToggleLatch) != 0, cycle);
}

void Gpt1::ReloadFromAuxiliaries(bool rising, std::uint64_t cycle) {
  for (std::size_t i : {std::size_t{kT2}, std::size_t{kT4}}) {
    Timer& auxiliary = timers_[i];
    if (Mode(auxiliary) != kModeReload) continue;
    const std::uint16_t trigger = auxiliary.control & kInputMask;
    if ((trigger & kTriggerFromToggleLatch) == 0) continue;
    const bool selected = rising ? (trigger & kTriggerRising) != 0 : (trigger & kTriggerFalling) != 0;
    if (!selected) continue;
    timers_[kT3].count = auxiliary.count;
    requests_.Raise(auxiliary.request, cycle);
  }
}

std::uint16_t Gpt1::Read(std::uint16_t address, std::uint64_t cycle) {
  CatchUp(cycle);
  const Timer* timer = Find(address);
  if (timer == nullptr) return 0;
  return address == timer->countAddress ? timer->count : timer->control;
}

void Gpt1::Write(std::uint16_t address, std::uint16_t value, std::uint64_t cycle) {
  CatchUp(cycle);
  Timer* timer = Find(address);
  if (timer == nullptr) return;
  if (address == timer->countAddress) {
    timer->count = value;
  } else {
    ApplyControl(*timer, value, cycle);
  }
}

void Gpt1::ApplyControl(Timer& timer, std::uint16_t value, std::uint64_t cycle) {
  // T2CON/T4CON have no toggle latch or output enable: bits 9 and 10 are T3's.
  if (&timer != &timers_[kT3]) value = static_cast<std::uint16_t>(value & ~(kToggleLatch | (1u << 9)));
  const char* before = UnmodelledPart(timer, timer.control);
  timer.control = value;
  timer.prescaler.divider = kBaseDivider << (value & kInputMask);
  // Said once when the program selects it, not at every write (a service
  // routine may write its TxCON each time).
  const char* what = UnmodelledPart(timer, value);
  if (what == nullptr || what == before) return;
  std::array<char, 160> text{};
  std::snprintf(text.data(), text.size(), "GPT1 %sCON = %04Xh: %s", TimerName(timer.request),
                static_cast<unsigned>(value), what);
  output_.Report(text.data(), cycle);
}

const char* Gpt1::UnmodelledPart(const Timer& timer, std::uint16_t control) const {
  const auto mode = static_cast<std::uint8_t>((control & kModeMask) >> kModeShift);
  const bool auxiliary = &timer != &timers_[kT3];
  if (mode == 0b001) return "counter mode is not modelled: the timer stops";
  if (mode == 0b010 || mode == 0b011) return "gated timer mode is not modelled: the timer stops";
  if (auxiliary && mode == 0b101) return "capture mode is not modelled (there is no input pin): nothing is ever captured";
  if (auxiliary && mode == kModeReload && (control & kInputMask) != 0 && (control & kTriggerFromToggleLatch) == 0) {
    return "reload from the input pin is not modelled: only T3OTL transitions reload T3";
  }
  if (mode != kModeTimer && !(auxiliary && mode == kModeReload)) return "this mode is reserved on this chip: the timer stops";
  if ((control & kExternalUpDown) != 0) return "external up/down control is not modelled: the timer counts as TxUD says";
  return nullptr;
}

}  // namespace agsi::cpu::peripherals
