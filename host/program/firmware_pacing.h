// Pacing of a firmware run: simulated time kept in step with real time
// (--realtime), or with a multiple of it (--speed X), so that delays,
// blinking and multiplexing look as on the board. Pacing only ever waits:
// what the program computes depends on cycles alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace agsi::host::program {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  // `speed`: simulated seconds per real second; 0 or infinite: unpaced.
  Pacer(double speed, std::uint64_t clockHz);

  bool Paced() const { return paced_; }
  // How long to wait now so that the simulation, at `cycle`, does not run
  // ahead of real time; zero when it is behind or unpaced. A run that fell
  // far behind (paused, or a slow machine) starts afresh from here instead
  // of racing to catch up.
  std::chrono::nanoseconds Ahead(std::uint64_t cycle, Clock::time_point now = Clock::now());
  // Starts afresh at this cycle (after a pause or a reset).
  void Restart(std::uint64_t cycle, Clock::time_point now = Clock::now());

  // Simulated seconds per real second over the last measuring window
  // (about half a second), once one is complete; for the status bar.
  std::optional<double> AchievedRatio() const { return ratio_; }
  // Counts toward the ratio; called as the run goes on, paced or not.
  void Observe(std::uint64_t cycle, Clock::time_point now = Clock::now());

  static constexpr std::chrono::milliseconds kMeasuringWindow{500};
  // Behind real time by more than this: start afresh.
  static constexpr std::chrono::milliseconds kMaxLag{100};

 private:
  bool paced_;
  double speed_;
  std::uint64_t clockHz_;
  std::uint64_t anchorCycle_ = 0;
  Clock::time_point anchorTime_{};
  bool anchored_ = false;
  std::uint64_t windowCycle_ = 0;
  Clock::time_point windowTime_{};
  bool windowOpen_ = false;
  std::optional<double> ratio_;
};

}  // namespace agsi::host::program
