// The chip's on-chip peripherals as the processor core sees them: the
// general purpose timers GPT1 (T2, T3, T4), the transmitter of the serial
// channel ASC0 and the watchdog timer. Plain deterministic C++, no
// allocation after construction.
//
// Time is the host clock in CPU cycles. The models are not ticked per
// instruction: each one knows the cycle of its next event (a timer's
// overflow, a serial frame's bit boundaries, the watchdog's time-out) and is
// brought up to a cycle only when the core reads or writes one of its
// registers or reaches that event.
//
// What is modelled and what is not:
//   GPT1   T2, T3, T4 in timer mode (prescaler T2I/T3I/T4I: fCPU / (8 x 2^TxI)),
//          counting up or down by TxUD, run bits TxR, T3's toggle latch
//          T3OTL on each overflow/underflow, T2/T4 in reload mode reloading
//          T3 on the T3OTL transitions their TxI selects, T2IR/T3IR/T4IR.
//          Not modelled (there are no GPT1 pins here): counter mode, gated
//          timer mode, capture mode, reload triggered from the TxIN pins,
//          external up/down control (TxUDE) and the T3OUT pin. Selecting
//          one of them is reported through OutputSink::Report and the timer
//          concerned stops (an auxiliary timer in capture mode, or in reload
//          mode triggered from its pin, simply never acts).
//   ASC0   the transmitter in the asynchronous modes (8 data bits, 7 data
//          bits + parity, 9 data bits, wake-up, 8 data bits + parity; one or
//          two stop bits), the baud rate generator S0BG with S0BRS, the
//          transmit buffer S0TBUF in front of the shift register, S0TIR and
//          S0TBIR. Not modelled: the receiver (S0RBUF keeps what it holds,
//          S0RIR/S0EIR never come), the synchronous mode, loop-back and the
//          error flags. Enabling the receiver or selecting the synchronous
//          mode is reported.
//   WDT    counting from reset with fCPU/2 or fCPU/128 (WDTIN), WDTREL
//          loaded into WDT's high byte by SRVWDT, DISWDT (only between a
//          reset and EINIT or SRVWDT), the time-out as a reset request, and
//          WDTR in WDTCON after the watchdog's reset.
//
// How the core drives them: it constructs one Peripherals with an
// OutputSink and calls Reset(clock, source) at every reset of the chip. A
// data access to an address for which Owns(address) is true goes to
// Read(address, clock) / Write(address, value, clock) instead of storage
// (word access; a byte write is the core's read-merge-write of the word).
// SRVWDT, DISWDT and EINIT call ServiceWatchdog, DisableWatchdog and
// EndInitialization. The core ends each batch of instructions no later
// than NextEvent() (which may already have passed after a Read or Write
// that brought a model past an event: then at once) and there calls
// RunUntil(clock, sink): the sink gets each interrupt request by the
// address of its xxIC register (the core sets xxIR there; priorities stay
// the core's) and the watchdog's reset request, after which the core
// resets the chip and calls Reset(clock, ResetSource::kWatchdog).
#pragma once

#include <cstdint>
#include <string_view>

#include "asc0.h"
#include "gpt1.h"
#include "peripheral_events.h"
#include "watchdog.h"

namespace agsi::cpu::peripherals {

class Peripherals {
 public:
  explicit Peripherals(OutputSink& output);

  // True for the addresses of the registers the models own: T2, T3, T4,
  // T2CON, T3CON, T4CON, S0TBUF, S0BG, S0CON, WDT and WDTCON.
  bool Owns(std::uint32_t address) const;
  std::uint16_t Read(std::uint32_t address, std::uint64_t cycle);
  void Write(std::uint32_t address, std::uint16_t value, std::uint64_t cycle);

  // The cycle of the next event the core must deliver by RunUntil, or kNever.
  std::uint64_t NextEvent() const;
  // Brings every model up to `cycle` and hands the requests raised up to
  // then to `sink`, each once.
  void RunUntil(std::uint64_t cycle, InterruptSink& sink);

  // The chip's reset: every register to its reset value, the watchdog
  // counting from 0000h with fCPU/2, the prescalers starting at `cycle`.
  void Reset(std::uint64_t cycle, ResetSource source = ResetSource::kHardware);

  void ServiceWatchdog(std::uint64_t cycle);   // SRVWDT
  bool DisableWatchdog(std::uint64_t cycle);   // DISWDT; false when the chip ignores it
  void EndInitialization(std::uint64_t cycle); // EINIT

  const Gpt1& Timers() const { return gpt1_; }
  const Asc0& Serial() const { return asc0_; }
  const Watchdog& WatchdogTimer() const { return watchdog_; }

 private:
  RequestLog requests_;
  Gpt1 gpt1_;
  Asc0 asc0_;
  Watchdog watchdog_;
};

}  // namespace agsi::cpu::peripherals
