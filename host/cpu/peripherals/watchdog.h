// The watchdog timer.
//
// Registers: WDT (the count, read-only) and WDTCON:
//   bit 0      WDTIN  input frequency: fCPU/2 when clear, fCPU/128 when set
//   bit 1      WDTR   set by the watchdog's reset; cleared by any other
//                     reset and by SRVWDT (read-only to the program)
//   bits 8-15  WDTREL the value SRVWDT loads into WDT's high byte
//
// After every reset the watchdog runs, counting up from 0000h with fCPU/2.
// SRVWDT loads WDTREL into the high byte and clears the low byte. DISWDT
// stops it, but only between a reset and the first EINIT or SRVWDT; later
// the chip ignores it (we report that). When the count passes FFFFh the
// chip resets (a reset request to the core) and WDTR is set.
//
// Choices where the manual leaves room: WDTIN takes effect on the cycle it
// is written (the count so far stands); WDTREL only at the next SRVWDT;
// WDTCON stays writable after EINIT; after DISWDT, SRVWDT still reloads the
// count but the watchdog stays stopped until the next reset.
#pragma once

#include <cstdint>

#include "peripheral_events.h"

namespace agsi::cpu::peripherals {

class Watchdog {
 public:
  Watchdog(RequestLog& requests, OutputSink& output);

  bool Owns(std::uint16_t address) const { return address == countAddress_ || address == controlAddress_; }
  std::uint16_t Read(std::uint16_t address, std::uint64_t cycle);
  void Write(std::uint16_t address, std::uint16_t value, std::uint64_t cycle);
  void Reset(std::uint64_t cycle, ResetSource source);

  void Service(std::uint64_t cycle);
  bool Disable(std::uint64_t cycle);
  void EndInitialization() { disableAllowed_ = false; }

  void CatchUp(std::uint64_t cycle);
  // The cycle on which the count passes FFFFh, or kNever when stopped.
  std::uint64_t NextEvent() const;
  bool Running() const { return !disabled_ && !expired_; }

  static constexpr std::uint16_t kSlowInput = 1u << 0;  // WDTIN
  static constexpr std::uint16_t kResetFlag = 1u << 1;  // WDTR
  static constexpr std::uint16_t kReloadMask = 0xFF00;  // WDTREL
  static constexpr std::uint64_t kFastDivider = 2;
  static constexpr std::uint64_t kSlowDivider = 128;

 private:
  RequestLog& requests_;
  OutputSink& output_;
  std::uint16_t countAddress_, controlAddress_;
  std::uint16_t countReset_, controlReset_;

  std::uint16_t count_ = 0;
  std::uint16_t control_ = 0;  // WDTREL and WDTIN as written, WDTR as the last reset left it
  bool disabled_ = false;
  bool disableAllowed_ = true;
  bool expired_ = false;
  Prescaler prescaler_;
  std::uint64_t now_ = 0;
};

}  // namespace agsi::cpu::peripherals
