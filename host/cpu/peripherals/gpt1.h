// GPT1: the core timer T3 and the auxiliary timers T2 and T4.
//
// Registers: T2, T3, T4 (counts), T2CON, T3CON, T4CON (control), requests
// through T2IC, T3IC, T4IC. Control word layout (all three):
//   bits 0-2  TxI   input selection: the prescaler in timer mode,
//                   fCPU / (8 x 2^TxI); the triggering transition in
//                   reload mode (T2/T4)
//   bits 3-5  TxM   mode: 000 timer, 001 counter, 010/011 gated timer,
//                   100 reload (T2/T4), 101 capture (T2/T4)
//   bit 6     TxR   run
//   bit 7     TxUD  count down when set
//   bit 8     TxUDE external up/down control (not modelled)
//   bit 9     T3OE  T3's output to its pin (stored; there is no pin)
//   bit 10    T3OTL T3's toggle latch, flipped on each overflow/underflow
//
// T3 overflows when it counts up past FFFFh and underflows when it counts
// down past 0000h: T3OTL toggles and T3IR is requested. An auxiliary timer
// in reload mode whose TxI selects that transition of T3OTL (101 rising,
// 110 falling, 111 both) loads T3 with its own count at that same count
// and requests TxIR; in reload mode it does not count, whatever TxR says.
// An auxiliary timer in timer mode counts on its own and requests TxIR on
// its overflow/underflow. A program writing T3OTL does not trigger a reload.
#pragma once

#include <array>
#include <cstdint>

#include "peripheral_events.h"

namespace agsi::cpu::peripherals {

class Gpt1 {
 public:
  Gpt1(RequestLog& requests, OutputSink& output);

  enum TimerIndex : std::uint8_t { kT2 = 0, kT3 = 1, kT4 = 2 };

  bool Owns(std::uint16_t address) const;
  std::uint16_t Read(std::uint16_t address, std::uint64_t cycle);
  void Write(std::uint16_t address, std::uint16_t value, std::uint64_t cycle);
  void Reset(std::uint64_t cycle);

  // Counts up to `cycle`, raising each overflow's requests on the way.
  void CatchUp(std::uint64_t cycle);
  // The cycle of the next overflow/underflow of a counting timer, or kNever.
  std::uint64_t NextEvent() const;

  // Control word bits.
  static constexpr std::uint16_t kInputMask = 0x0007;
  static constexpr int kModeShift = 3;
  static constexpr std::uint16_t kModeMask = 0x0038;
  static constexpr std::uint16_t kRun = 1u << 6;
  static constexpr std::uint16_t kCountDown = 1u << 7;
  static constexpr std::uint16_t kExternalUpDown = 1u << 8;
  static constexpr std::uint16_t kToggleLatch = 1u << 10;  // T3OTL
  static constexpr std::uint8_t kModeTimer = 0b000;
  static constexpr std::uint8_t kModeReload = 0b100;
  // The timer-mode prescaler: fT = fCPU / (8 x 2^TxI).
  static constexpr std::uint64_t kBaseDivider = 8;

 private:
  struct Timer {
    std::uint16_t count = 0;
    std::uint16_t control = 0;
    std::uint16_t countAddress = 0;
    std::uint16_t controlAddress = 0;
    std::uint16_t countReset = 0;
    std::uint16_t controlReset = 0;
    RequestSource request = RequestSource::kT2;
    Prescaler prescaler;
  };

  bool Counting(const Timer& timer) const;
  std::uint8_t Mode(const Timer& timer) const { return static_cast<std::uint8_t>((timer.control & kModeMask) >> kModeShift); }
  std::uint64_t OverflowCycle(const Timer& timer) const;
  void AdvanceTo(std::uint64_t cycle);
  void Overflow(Timer& timer, std::uint64_t cycle);
  void ReloadFromAuxiliaries(bool rising, std::uint64_t cycle);
  void ApplyControl(Timer& timer, std::uint16_t value, std::uint64_t cycle);
  // What `control` selects that is not modelled, or null.
  const char* UnmodelledPart(const Timer& timer, std::uint16_t control) const;
  Timer* Find(std::uint16_t address);

  RequestLog& requests_;
  OutputSink& output_;
  std::array<Timer, 3> timers_{};
  std::uint64_t now_ = 0;  // the cycle the counts stand at
};

}  // namespace agsi::cpu::peripherals
