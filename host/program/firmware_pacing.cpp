#include "firmware_pacing.h"

#include <cmath>

namespace agsi::host::program {

Pacer::Pacer(double speed, std::uint64_t clockHz)
    : paced_(speed > 0.0 && std::isfinite(speed)), speed_(speed), clockHz_(clockHz) {}

void Pacer::Restart(std::uint64_t cycle, Clock::time_point now) {
  anchorCycle_ = cycle;
  anchorTime_ = now;
  anchored_ = true;
  windowOpen_ = false;
}

std::chrono::nanoseconds Pacer::Ahead(std::uint64_t cycle, Clock::time_point now) {
  if (!paced_) return std::chrono::nanoseconds(0);
  if (!anchored_ || cycle < anchorCycle_) {
    Restart(cycle, now);  // the first look, or the clock started again at a reset
    return std::chrono::nanoseconds(0);
  }
  const double simulatedSeconds = static_cast<double>(cycle - anchorCycle_) / static_cast<double>(clockHz_) / speed_;
  const auto due = anchorTime_ + std::chrono::round<Clock::duration>(std::chrono::duration<double>(simulatedSeconds));
  if (due > now) return std::chrono::duration_cast<std::chrono::nanoseconds>(due - now);
  if (now - due > kMaxLag) Restart(cycle, now);
  return std::chrono::nanoseconds(0);
}

void Pacer::Observe(std::uint64_t cycle, Clock::time_point now) {
  if (!windowOpen_ || cycle < windowCycle_) {
    windowCycle_ = cycle;
    windowTime_ = now;
    windowOpen_ = true;
    return;
  }
  const auto elapsed = now - windowTime_;
  if (elapsed < kMeasuringWindow) return;
  const double realSeconds = std::chrono::duration<double>(elapsed).count();
  ratio_ = static_cast<double>(cycle - windowCycle_) / static_cast<double>(clockHz_) / realSeconds;
  windowCycle_ = cycle;
  windowTime_ = now;
}

}  // namespace agsi::host::program
