#include "watchdog.h"

#include <algorithm>

namespace agsi::cpu::peripherals {
namespace {

constexpr std::uint64_t kOverflowSpan = 0x10000;

}  // namespace

Watchdog::Watchdog(RequestLog& requests, OutputSink& output)
    : requests_(requests),
      output_(output),
      countAddress_(RegisterAddress("WDT")),
      controlAddress_(RegisterAddress("WDTCON")),
      countReset_(RegisterResetValue("WDT")),
      controlReset_(RegisterResetValue("WDTCON")) {
  Reset(0, ResetSource::kHardware);
}

void Watchdog::Reset(std::uint64_t cycle, ResetSource source) {
  count_ = countReset_;
  control_ = static_cast<std::uint16_t>(controlReset_ & ~kResetFlag);
  if (source == ResetSource::kWatchdog) control_ |= kResetFlag;
  disabled_ = false;
  disableAllowed_ = true;
  expired_ = false;
  prescaler_ = {cycle, (control_ & kSlowInput) != 0 ? kSlowDivider : kFastDivider};
  now_ = cycle;
}

std::uint64_t Watchdog::NextEvent() const {
  if (!Running()) return kNever;
  return prescaler_.NthTickAfter(now_, kOverflowSpan - count_);
}

void Watchdog::CatchUp(std::uint64_t cycle) {
  if (cycle <= now_) return;
  if (Running()) {
    const std::uint64_t timeout = NextEvent();
    if (timeout <= cycle) {
      // The count wrapped to 0000h and the chip resets: the watchdog
      // stands until the core's reset starts it again.
      count_ = 0;
      expired_ = true;
      requests_.Raise(RequestSource::kWatchdogReset, timeout);
    } else {
      count_ = static_cast<std::uint16_t>(count_ + prescaler_.TicksBetween(now_, cycle));
    }
  }
  now_ = cycle;
}

std::uint16_t Watchdog::Read(std::uint16_t address, std::uint64_t cycle) {
  CatchUp(cycle);
  return address == countAddress_ ? count_ : control_;
}

void Watchdog::Write(std::uint16_t address, std::uint16_t value, std::uint64_t cycle) {
  CatchUp(cycle);
  if (address == countAddress_) {
    output_.Report("WDT is read-only: the write was ignored", cycle);
    return;
  }
  // WDTR is the chip's record of the last reset: the program cannot write it.
  control_ = static_cast<std::uint16_t>((value & (kReloadMask | kSlowInput)) | (control_ & kResetFlag));
  prescaler_.divider = (control_ & kSlowInput) != 0 ? kSlowDivider : kFastDivider;
}

void Watchdog::Service(std::uint64_t cycle) {
  CatchUp(cycle);
  if (expired_) return;  // too late: the reset is already requested
  count_ = control_ & kReloadMask;
  control_ = static_cast<std::uint16_t>(control_ & ~kResetFlag);
  disableAllowed_ = false;
}

bool Watchdog::Disable(std::uint64_t cycle) {
  CatchUp(cycle);
  if (!disableAllowed_ || expired_) {
    output_.Report("DISWDT after EINIT or SRVWDT: the chip ignores it, the watchdog keeps running", cycle);
    return false;
  }
  disabled_ = true;
  return true;
}

}  // namespace agsi::cpu::peripherals
