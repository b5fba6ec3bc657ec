// The run loop. It executes instructions in batches that end at the next
// event the core must look at: the run's cycle budget, the host's next
// timer (a plug-in's callback may raise a request), a peripheral's next
// event, or any access that reached the host (its watches may have done
// the same). Between batches it takes host requests, interrupts and sleep;
// within a batch nothing is looked up but the instruction's cached decoding
// (the common register instructions on their fast path).
#include "alu.h"
#include "cpu_state.h"
#include "hex_text.h"

namespace agsi::cpu {

std::string CodeAddressText(std::uint32_t address) {
  return HexText(address >> 16, 2).substr(2) + "'" + HexText(address & 0xFFFF, 4).substr(2);
}

// After an instruction of the general path: the stack traps it raised, a
// jump to itself with interrupts disabled, a data watchpoint, IDLE.
void Cpu::State::FinishGeneral(const CachedInstruction& slot, std::uint32_t address) {
  if (pendingTraps != 0) {
    const std::uint16_t traps = pendingTraps;
    pendingTraps = 0;
    if ((traps & kTfrStackOverflow) != 0) {
      EnterTrap(kTrapStackOverflow, kTfrStackOverflow);
    } else {
      EnterTrap(kTrapStackUnderflow, kTfrStackUnderflow);
    }
  }
  if (sleeping) recheck = true;
  if (slot.isJump) NoteJumpToSelf(slot, address);
  if (watchHit) {
    watchHit = false;
    if (stop.reason == StopReason::kNone) {
      stop = {StopReason::kWatchpoint, address, "data watchpoint hit by the instruction at " + CodeAddressText(address)};
    }
  }
  if (stop.reason != StopReason::kNone) recheck = true;
}

void Cpu::State::NoteJumpToSelf(const CachedInstruction& slot, std::uint32_t address) {
  if (ProgramCounter() == address && (psw & kPswIen) == 0 && stop.reason == StopReason::kNone) {
    stop = {StopReason::kJumpToSelf, address,
            "program stopped at " + CodeAddressText(address) + " (" + isa::FormatInstruction(slot.decoded) + ")"};
    recheck = true;
  }
}

// One instruction. Whatever ends the run (a stop) also sets `recheck`, so
// that the batch loop tests one flag per instruction.
[[gnu::always_inline]] inline void Cpu::State::StepOne() {
  const std::uint32_t address = ProgramCounter();
  instructionAddress = address;
  const std::uint32_t pageNumber = address >> kCachePageBits;
  if (pageNumber != lastPageNumber) [[unlikely]] {
    lastPage = &PageOf(address);
    lastPageNumber = pageNumber;
  }
  CachedInstruction& slot = (*lastPage)[(address & ((1u << kCachePageBits) - 1)) >> 1];
  const std::uint32_t bytes = CodeBytes(address);
  if ((!slot.valid || (bytes & slot.byteMask) != slot.bytes || (address & 1u) != 0) &&
      !DecodeInto(slot, address, bytes)) [[unlikely]] {
    sim.Advance(kInterruptEntryCycles);
    ++instructions;
    recheck = true;
    return;
  }
  if (slot.breakpoint) [[unlikely]] {
    if (skipBreakpointAt && resumeAddress == address) {
      skipBreakpointAt = false;
    } else {
      skipBreakpointAt = true;
      resumeAddress = address;
      stop = {StopReason::kBreakpoint, address, "breakpoint at " + CodeAddressText(address)};
      recheck = true;
      return;
    }
  }
  if (traceSink) [[unlikely]] {
    traceText = isa::FormatInstruction(slot.decoded);
    std::memcpy(traceBytes.data(), &slot.bytes, 4);
    traceSink(TraceRecord{sim.Clock(), address, std::span<const std::uint8_t>(traceBytes.data(), slot.length), traceText});
  }
  ip = static_cast<std::uint16_t>(ip + slot.length);
  std::uint64_t cycles = slot.cycles;
  const FastPath path = slot.fast;
  if (path >= FastPath::kAdd && path <= FastPath::kOr) {
    const std::uint16_t x = Gpr(slot.target);
    const std::uint16_t y = slot.fromRegister ? Gpr(slot.source) : slot.immediate;
    const bool carry = (psw & kFlagC) != 0, zero = (psw & kFlagZ) != 0;
    alu::Result r;
    switch (path) {
      case FastPath::kAdd: r = alu::Add(x, y, false, false, zero, false); break;
      case FastPath::kAddc: r = alu::Add(x, y, carry, true, zero, false); break;
      case FastPath::kSub:
      case FastPath::kCmp: r = alu::Sub(x, y, false, false, zero, false); break;
      case FastPath::kSubc: r = alu::Sub(x, y, carry, true, zero, false); break;
      case FastPath::kXor: r = alu::Logic(static_cast<std::uint16_t>(x ^ y), y, false); break;
      case FastPath::kAnd: r = alu::Logic(static_cast<std::uint16_t>(x & y), y, false); break;
      default: r = alu::Logic(static_cast<std::uint16_t>(x | y), y, false); break;
    }
    psw = static_cast<std::uint16_t>((psw & ~kFlagsMask) | r.flags);
    if (path != FastPath::kCmp) SetGpr(slot.target, r.value);
  } else if (path == FastPath::kMove) {
    const std::uint16_t value = slot.fromRegister ? Gpr(slot.source) : slot.immediate;
    SetGpr(slot.target, value);
    const std::uint16_t flags = alu::LowestNegative(value, false) | alu::ZeroNegative(value, false);
    psw = static_cast<std::uint16_t>((psw & ~(kFlagE | kFlagZ | kFlagN)) | flags);
  } else if (path == FastPath::kJumpRelative) {
    if (Condition(slot.target)) {
      ip = static_cast<std::uint16_t>(slot.decoded.operands[1].value);  // rel targets are even and in this segment
      if (ip == (address & 0xFFFFu)) [[unlikely]] NoteJumpToSelf(slot, address);
    } else {
      cycles -= static_cast<std::uint64_t>(slot.cycles - slot.length);  // not taken: one instruction time less
    }
  } else {
    extraCycles = 0;
    notTakenSaving = 0;
    try {
      Execute(slot.decoded);
    } catch (const TrapSignal& trap) {
      postIncrementRegister = -1;
      EnterTrap(trap.trapNumber, trap.tfrBit);
    }
    cycles = cycles - notTakenSaving + extraCycles;
    FinishGeneral(slot, address);
  }
  sim.Advance(cycles);
  ++instructions;
  if (sequenceCount > 0 && --sequenceCount == 0) [[unlikely]] {
    extRegisters = extPage = extSegment = false;
    recheck = true;
  }
}

Stop Cpu::Run(std::uint64_t cycle, std::uint64_t instructions) {
  State& s = *state_;
  s.stop = {};
  s.watchHit = false;
  s.FollowClock();
  // Whatever way the run ends, the clock it reached is what a later restart
  // of the host's clock sets back.
  struct NoteClock {
    State& state;
    ~NoteClock() { state.lastClock = state.sim.Clock(); }
  } noteClock{s};
  if (s.poweredDown) {
    s.stop = {StopReason::kPowerDown, (s.ProgramCounter() - 4) & kCodeMask, "powered down (PWRDN); only a reset wakes the chip"};
    return s.stop;
  }
  std::uint64_t executed = 0;
  const auto stopHere = [&](StopReason reason, std::uint32_t address, std::string message) {
    s.stop = {reason, address, std::move(message)};
    return s.stop;
  };
  try {
    while (executed < instructions && s.sim.Clock() < cycle) {
      if (s.recheck) {
        s.recheck = false;
        if (s.knownHostRegisters != s.sim.Sfrs().size()) s.ClassifyInternalWords();
        if (s.sim.TakeStopRequest()) return stopHere(StopReason::kHostStop, s.ProgramCounter(), "stopped by request");
        if (s.sim.TakeResetRequest()) Reset();
        // The models are brought up only where an event is due or a
        // request waits; their registers catch up by themselves when read.
        if (s.PeripheralNow() >= s.PeripheralEvent()) s.periph.RunUntil(s.PeripheralClock(), s);
        if (s.watchdogExpired) {
          const std::uint32_t at = s.ProgramCounter();
          s.ClassifyInternalWords();
          s.ResetRegisters(peripherals::ResetSource::kWatchdog);
          return stopHere(StopReason::kWatchdogReset, at, "the watchdog ran out and reset the chip");
        }
        if (s.TakeInterrupt()) {
          s.sim.Advance(kInterruptEntryCycles);
          if (s.stop.reason != StopReason::kNone) return s.stop;
          continue;
        }
      }
      if (s.sleeping) {
        if (s.RequestPending()) {
          // The request ends IDLE; it is taken when IEN allows, else the
          // program continues after IDLE.
          s.sleeping = false;
          s.recheck = true;
          continue;
        }
        const std::uint64_t next = std::min({cycle, s.sim.NextDeadline().value_or(UINT64_MAX), s.PeripheralDeadline()});
        // IDLE ends by an interrupt request or by the watchdog's reset (it
        // goes on counting in IDLE).
        const bool wakeable = s.AnyWakeSource() || s.periph.WatchdogTimer().Running();
        if (!wakeable || next == UINT64_MAX) {
          return stopHere(StopReason::kIdleForever, (s.ProgramCounter() - 4) & kCodeMask,
                          "IDLE with no interrupt that could end it");
        }
        s.sim.Advance(next - s.sim.Clock());
        s.recheck = true;
        continue;
      }
      const std::uint64_t limit =
          std::min({cycle, s.sim.NextDeadline().value_or(UINT64_MAX), s.PeripheralDeadline()});
      const std::uint64_t batch = instructions - executed;
      std::uint64_t done = 0;
      while (!s.recheck && done < batch && s.sim.Clock() < limit) {
        s.StepOne();
        ++done;
      }
      executed += done;
      s.lastClock = s.sim.Clock();
      if (s.stop.reason == StopReason::kSoftwareReset) {
        // SRST resets the chip as the reset pin does; the run stops there.
        const Stop stop = s.stop;
        s.ClassifyInternalWords();
        s.ResetRegisters(peripherals::ResetSource::kSoftware);
        s.stop = stop;
      }
      if (s.stop.reason != StopReason::kNone) return s.stop;
      if (s.sim.Clock() >= limit) s.recheck = true;
    }
  } catch (const host::AccessViolation& violation) {
    return stopHere(StopReason::kAccessViolation, s.instructionAddress,
                    std::string(violation.what()) + " by the instruction at " + CodeAddressText(s.instructionAddress) +
                        " (" + s.DisassembleAt(s.instructionAddress) + ")");
  }
  return s.stop;
}

}  // namespace agsi::cpu
