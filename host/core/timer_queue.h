// The plug-ins' one-shot timers, kept in the order they expire: earliest
// deadline first, among equal deadlines the earliest arming. The earliest
// sits at the end of a sorted array, so the next expiry is taken in one
// step, and arming or stopping a timer searches from that end: a timer due
// soon (a controller's busy time) is found at once however many others wait
// far ahead, and any timer in steps logarithmic in their number.
#pragma once

#include <cstdint>
#include <vector>

#include "agsi.h"
#include "core_api.h"

namespace agsi::host {

class AGSI_CORE_API TimerQueue {
 public:
  static constexpr uint64_t kNever = UINT64_MAX;

  // Handles count from 1; 0 is no timer.
  uintptr_t Create(AgsiCallback callback);
  bool Exists(uintptr_t handle) const { return handle != 0 && handle <= timers_.size(); }
  void Arm(uintptr_t handle, uint64_t deadline);
  void Stop(uintptr_t handle);
  uint64_t Deadline(uintptr_t handle) const { return timers_[handle - 1].deadline; }

  // The earliest deadline, or kNever when no timer is armed.
  uint64_t NextDeadline() const { return next_; }
  // Disarms the timer with the earliest deadline (one expiry per arming)
  // and gives its handle, for the caller to run its callback. Only while a
  // timer is armed: the clock, which asks when NextDeadline() has come,
  // never reaches kNever (Simulator::kLastCycle lies below it).
  uintptr_t TakeEarliest();
  AgsiCallback Callback(uintptr_t handle) const { return timers_[handle - 1].callback; }
  // Moves every armed deadline earlier by `cycles` (the clock restarts).
  void ShiftBack(uint64_t cycles);

 private:
  struct Timer {
    AgsiCallback callback;
    uint64_t deadline = 0;
    uint64_t sequence = 0;  // order of arming, for ties
    bool armed = false;
  };
  struct Entry {
    uint64_t deadline;
    uint64_t sequence;
    uintptr_t handle;
  };
  // Latest first, so that the next expiry is the last entry.
  static bool Later(const Entry& a, const Entry& b) {
    return a.deadline != b.deadline ? a.deadline > b.deadline : a.sequence > b.sequence;
  }
  std::vector<Entry>::iterator Find(const Timer& timer);

  std::vector<Timer> timers_;
  void UpdateNext() { next_ = queue_.empty() ? kNever : queue_.back().deadline; }

  std::vector<Entry> queue_;
  uint64_t next_ = kNever;  // the last entry's deadline, read at every step of the clock
  uint64_t armingSequence_ = 0;
};

}  // namespace agsi::host
