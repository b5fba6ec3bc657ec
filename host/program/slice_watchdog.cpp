// The slice watchdog's thread: it sleeps until the armed deadline and runs
// the action under the lock, so that a deadline dropped by Disarm can never
// fire late.
#include "slice_watchdog.h"

namespace agsi::host::program {

SliceWatchdog::SliceWatchdog(Action expire) : expire_(std::move(expire)) {}

SliceWatchdog::~SliceWatchdog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SliceWatchdog::Arm(Deadline deadline) {
  {
    const std::lock_guard lock(mutex_);
    deadline_ = deadline;
  }
  if (!thread_.joinable()) thread_ = std::thread(&SliceWatchdog::Watch, this);
  changed_.notify_one();
}

void SliceWatchdog::Disarm() {
  const std::lock_guard lock(mutex_);
  deadline_.reset();
}

void SliceWatchdog::Watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!deadline_) {
      changed_.wait(lock);
    } else if (std::chrono::steady_clock::now() >= *deadline_) {
      deadline_ = expire_();
    } else {
      changed_.wait_until(lock, *deadline_);
    }
  }
}

}  // namespace agsi::host::program
