// A watchdog for slices of real time: armed with a deadline, it calls its
// action on a thread of its own when the deadline passes, unless it is
// disarmed first; the action may name a later deadline to be called again
// at. The script runner uses it to end slices without looking at the clock
// in the VM.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace agsi::host::program {

class SliceWatchdog {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // `expire` runs on the watchdog's thread with the watchdog's lock held, so
  // it never overlaps Arm or Disarm; it gives the next deadline or nullopt.
  using Action = std::function<std::optional<Deadline>()>;
  explicit SliceWatchdog(Action expire);
  ~SliceWatchdog();
  SliceWatchdog(const SliceWatchdog&) = delete;
  SliceWatchdog& operator=(const SliceWatchdog&) = delete;

  // Replaces any pending deadline; the thread starts on the first call.
  void Arm(Deadline deadline);
  // Drops a pending deadline. Once it returns, the action of an earlier
  // Arm has either run to its end or will never run (again).
  void Disarm();

 private:
  void Watch();

  Action expire_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Deadline> deadline_;  // under mutex_
  bool stopping_ = false;             // under mutex_
  std::thread thread_;
};

}  // namespace agsi::host::program
