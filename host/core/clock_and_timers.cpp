// The cycle clock and the plug-ins' one-shot timers: moving the clock on
// runs every timer that expires on the way, in deadline order.
#include <string>

#include "simulator.h"

namespace agsi::host {

static_assert(Simulator::kLastCycle + UINT32_MAX < TimerQueue::kNever,
              "a timer armed at the clock's last cycle still has a deadline below kNever");

void Simulator::ThrowPastLastCycle(uint64_t cycles) const {
  throw ClockRangeError("the clock cannot count " + std::to_string(cycles) + " more cycles from cycle " +
                        std::to_string(clock_) + ": its last cycle is " + std::to_string(kLastCycle));
}

std::optional<uint64_t> Simulator::NextDeadline() const {
  // A deadline past the clock's last cycle can never come.
  const uint64_t next = timers_.NextDeadline();
  if (next > kLastCycle) return std::nullopt;
  return next;
}

void Simulator::RunTimersUntil(uint64_t target) {
  while (timers_.NextDeadline() <= target) {
    clock_ = timers_.NextDeadline();
    // Disarmed before its callback runs: one expiry per arming, whatever
    // the callback does (it may arm the timer again).
    const uintptr_t handle = timers_.TakeEarliest();
    if (Tracing()) [[unlikely]] TraceExpiry(handle);
    timers_.Callback(handle)();
  }
  clock_ = target;
}

void Simulator::RestartClock() {
  timers_.ShiftBack(clock_);
  clock_ = 0;
  if (Tracing()) Trace(TraceKind::kTimer, "clock restarted at cycle 0");
}

uintptr_t Simulator::CreateTimer(AgsiCallback cb) {
  if (Refused(Service::kCreateTimer) || cb == nullptr) return 0;
  const uintptr_t handle = timers_.Create(cb);
  if (Tracing()) Trace(TraceKind::kService, "AgsiCreateTimer() = " + std::to_string(handle));
  return handle;
}

uint32_t Simulator::SetTimer(uintptr_t handle, uint32_t cycles) {
  if (Refused(Service::kSetTimer) || !timers_.Exists(handle)) return 0;
  if (cycles == kAgsiStopTimer) {
    timers_.Stop(handle);
  } else {
    timers_.Arm(handle, clock_ + cycles);
  }
  if (Tracing()) [[unlikely]] TraceTimerArmed(handle, cycles);
  return 1;
}

}  // namespace agsi::host
