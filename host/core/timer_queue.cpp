#include "timer_queue.h"

#include <algorithm>

namespace agsi::host {

uintptr_t TimerQueue::Create(AgsiCallback callback) {
  timers_.push_back(Timer{callback});
  // Room for every timer armed at once: arming never allocates.
  queue_.reserve(timers_.size());
  return timers_.size();
}

namespace {

// The end of the prefix of [first, last) where `isLater` holds, probed from
// the back (the earliest deadlines) at distances 1, 2, 4... and then
// bisected: a timer due soon, the usual case, is found in a step or two.
template <typename Iterator, typename Predicate>
Iterator PartitionFromBack(Iterator first, Iterator last, Predicate isLater) {
  std::ptrdiff_t step = 1;
  for (Iterator high = last; high != first; step *= 2) {
    const Iterator probe = high - std::min(step, high - first);
    if (isLater(*probe)) return std::partition_point(probe + 1, high, isLater);
    high = probe;
  }
  return first;
}

}  // namespace

std::vector<TimerQueue::Entry>::iterator TimerQueue::Find(const Timer& timer) {
  const Entry key{timer.deadline, timer.sequence, 0};
  return PartitionFromBack(queue_.begin(), queue_.end(), [&](const Entry& e) { return Later(e, key); });
}

void TimerQueue::Stop(uintptr_t handle) {
  Timer& timer = timers_[handle - 1];
  if (!timer.armed) return;
  queue_.erase(Find(timer));
  timer.armed = false;
  UpdateNext();
}

void TimerQueue::Arm(uintptr_t handle, uint64_t deadline) {
  Stop(handle);
  Timer& timer = timers_[handle - 1];
  timer.deadline = deadline;
  timer.sequence = ++armingSequence_;
  timer.armed = true;
  const Entry entry{deadline, timer.sequence, handle};
  queue_.insert(PartitionFromBack(queue_.begin(), queue_.end(), [&](const Entry& e) { return Later(e, entry); }),
                entry);
  UpdateNext();
}

uintptr_t TimerQueue::TakeEarliest() {
  const uintptr_t handle = queue_.back().handle;
  queue_.pop_back();
  timers_[handle - 1].armed = false;
  UpdateNext();
  return handle;
}

void TimerQueue::ShiftBack(uint64_t cycles) {
  for (Entry& entry : queue_) entry.deadline -= cycles;
  for (Timer& timer : timers_) {
    if (timer.armed) timer.deadline -= cycles;
  }
  UpdateNext();
}

}  // namespace agsi::host
