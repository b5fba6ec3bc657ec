// What the on-chip peripheral models share: the sinks through which they
// reach the core and the user, the log of interrupt requests raised between
// two deliveries, the prescaled clocks they count with, and the lookup of
// their registers in the chip's register table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace agsi::cpu::peripherals {

inline constexpr std::uint64_t kNever = UINT64_MAX;

// Why the chip was reset: the watchdog's reset leaves WDTR set in WDTCON.
enum class ResetSource : std::uint8_t { kHardware, kSoftware, kWatchdog };

// What a model asks of the core when it is brought up to a cycle.
class InterruptSink {
 public:
  // Sets xxIR in the xxIC register at `controlAddress`; `cycle` is when the
  // hardware raised the request.
  virtual void RequestInterrupt(std::uint16_t controlAddress, std::uint64_t cycle) = 0;
  // The watchdog ran out at `cycle`: the chip resets.
  virtual void RequestWatchdogReset(std::uint64_t cycle) = 0;

 protected:
  ~InterruptSink() = default;
};

// Where a model's output goes, as it happens.
class OutputSink {
 public:
  // A character the serial port has put on its line.
  virtual void ConsoleByte(std::uint8_t byte, std::uint64_t cycle) = 0;
  // A program asked for something that is not modelled, or that the chip
  // ignores (the trace and the run's report say so).
  virtual void Report(std::string_view message, std::uint64_t cycle) = 0;

 protected:
  ~OutputSink() = default;
};

// The requests the models raised and the core has not yet been handed.
// A request raised again before delivery is one request (the chip's xxIR
// is a flag), delivered with the cycle it was first raised.
enum class RequestSource : std::uint8_t { kT2, kT3, kT4, kS0Transmit, kS0TransmitBuffer, kWatchdogReset, kCount };

class RequestLog {
 public:
  void Raise(RequestSource source, std::uint64_t cycle);
  bool Pending(RequestSource source) const { return cycles_[Index(source)] != kNever; }
  std::uint64_t Earliest() const;
  // Hands every pending request to `sink` in the order they were raised.
  void Deliver(InterruptSink& sink);
  void Clear() { cycles_.fill(kNever); }

 private:
  static std::size_t Index(RequestSource source) { return static_cast<std::size_t>(source); }
  std::array<std::uint64_t, static_cast<std::size_t>(RequestSource::kCount)> cycles_ = MakeEmpty();
  std::array<std::uint16_t, static_cast<std::size_t>(RequestSource::kCount)> controlAddresses_ = LookUpControls();

  static constexpr std::array<std::uint64_t, static_cast<std::size_t>(RequestSource::kCount)> MakeEmpty() {
    std::array<std::uint64_t, static_cast<std::size_t>(RequestSource::kCount)> empty{};
    empty.fill(kNever);
    return empty;
  }
  static std::array<std::uint16_t, static_cast<std::size_t>(RequestSource::kCount)> LookUpControls();
};

// A clock divided by `divider` whose phase starts at `epoch` (the chip's
// reset): it ticks on every cycle epoch + k * divider, k >= 1. The divider
// may change at any cycle; a model changing it first counts up to there.
//
// We choose free-running prescalers (their phase runs from reset, whatever
// the run bits do), as the counters dividing fCPU are shared in the chip:
// starting a timer does not restart its prescaler, so the first count after
// a start comes after at most one prescaler period.
struct Prescaler {
  std::uint64_t epoch = 0;
  std::uint64_t divider = 1;

  // Ticks in (from, to].
  std::uint64_t TicksBetween(std::uint64_t from, std::uint64_t to) const {
    if (to <= from) return 0;
    return (to - epoch) / divider - (from - epoch) / divider;
  }
  // The cycle of the n-th tick after `from` (n >= 1).
  std::uint64_t NthTickAfter(std::uint64_t from, std::uint64_t n) const {
    return epoch + ((from - epoch) / divider + n) * divider;
  }
};

// The address of a register of the chip's register table, by its name.
// Throws std::logic_error for a name the table does not have.
std::uint16_t RegisterAddress(std::string_view name);
std::uint16_t RegisterResetValue(std::string_view name);

}  // namespace agsi::cpu::peripherals
