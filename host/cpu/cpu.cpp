// The processor's life and its run loop: reset, loading code, the decode
// cache, one instruction at a time between the host's events, registers by
// name, breakpoints, watchpoints and the trace.
//
// The run loop executes instructions in batches that end at the next event
// the core must look at: the run's cycle budget, the host's next timer (a
// plug-in's callback may raise a request), the watchdog's deadline, or any
// access that reached the host (its watches may have done the same). Between
// batches it takes host requests, interrupts and sleep; within a batch
// nothing is looked up but the instruction's cached decoding.
#include <algorithm>
#include <cctype>

#include "alu.h"
#include "cpu_state.h"
#include "hex_text.h"

namespace agsi::cpu {

std::vector<InterruptSource> ChipInterruptSources();  // exceptions.cpp

namespace {

constexpr std::uint32_t kCodeMask = 0xFFFFFF;
constexpr std::uint16_t kWdtcon = kAddrWdtcon;
constexpr std::uint16_t kWdtconWatchdogReset = 1u << 1;  // WDTR: the last reset came from the watchdog

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// "00'0124": segment and offset as the chip's tools write a code address.
std::string CodeAddressText(std::uint32_t address) {
  return HexText(address >> 16, 2).substr(2) + "'" + HexText(address & 0xFFFF, 4).substr(2);
}

// The jumps that, taken to themselves with interrupts disabled, can never
// leave: their condition depends on flags and registers that the loop does
// not change. A jump on a bit to itself is a polling loop (the bit may be a
// peripheral's flag) and is not among them.
bool IsJump(isa::Op op) {
  return op == isa::Op::kJmpr || op == isa::Op::kJmpa || op == isa::Op::kJmpi || op == isa::Op::kJmps;
}

// The first bytes of the protected instructions (SRST, IDLE, PWRDN,
// SRVWDT, DISWDT, EINIT): a wrong encoding of one of them is the
// protected instruction fault, not an undefined opcode.
bool IsProtectedOpcode(std::uint8_t first) {
  return first == 0xB7 || first == 0x87 || first == 0x97 || first == 0xA7 || first == 0xA5 || first == 0xB5;
}

}  // namespace

Cpu::State::State(host::Simulator& simulator)
    : sim(simulator), memory(simulator.Memory()), cache(1u << (24 - kCachePageBits)), loadedWords(host::kMemorySize / 2) {
  interruptSources = ChipInterruptSources();
}


void Cpu::State::ResetRegisters() {
  for (const isa::ChipRegister& reg : isa::ChipRegisters()) {
    if (wordKinds[(reg.address - kInternalFirst) / 2] != WordKind::kHost) Poke16(reg.address, reg.resetValue);
  }
  const auto reset = [](std::string_view name) { return isa::FindChipRegister(name)->resetValue; };
  for (std::size_t i = 0; i < dpp.size(); ++i) dpp[i] = reset(std::string("DPP") + static_cast<char>('0' + i));
  cp = reset("CP");
  sp = reset("SP");
  stkov = reset("STKOV");
  stkun = reset("STKUN");
  // SYSCON's configured bits come from the bus pins at reset; we reset to
  // 0000h: segmentation enabled (SGTDIS = 0), no bus configuration.
  psw = ip = csp = mdh = mdl = mdc = syscon = 0;
  sequenceCount = 0;
  extRegisters = extPage = extSegment = false;
  sleeping = false;
  einitDone = false;
  watchdogDisabled = false;
  watchdogStart = Now();
  ResetPeripherals();
  serviceDepth = 0;
  instructions = 0;
  pendingTraps = 0;
  postIncrementRegister = -1;
  skipBreakpointAt = false;
  recheck = true;
}

Cpu::Cpu(host::Simulator& simulator) : state_(std::make_unique<State>(simulator)) {
  State& s = *state_;
  // Internal RAM and the SFR areas are always there for scripts and plug-ins too.
  simulator.ExecuteCommand("map 0xF000, 0xFFFF read|write");
  s.ClassifyInternalWords();
  s.ResetRegisters();
  simulator.SetCpuLink(state_.get());
}

Cpu::~Cpu() {
  if (state_->sim.Link() == state_.get()) state_->sim.SetCpuLink(nullptr);
}

void Cpu::Reset() {
  state_->ClassifyInternalWords();
  state_->ResetRegisters();
}

void Cpu::LoadCode(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  if (bytes.empty()) return;
  if (address >= host::kMemorySize || bytes.size() > host::kMemorySize - address) {
    throw std::out_of_range("code at " + HexText(address, 6) + " (" + std::to_string(bytes.size()) +
                            " bytes) lies beyond the 24-bit address space");
  }
  s.sim.WriteMemory(address, static_cast<std::uint32_t>(bytes.size()), bytes.data());
  const std::uint32_t last = address + static_cast<std::uint32_t>(bytes.size()) - 1;
  s.sim.ExecuteCommand("map " + HexText(address, 6) + ", " + HexText(last, 6) + " read");
  for (std::uint32_t word = address / 2; word <= last / 2; ++word) s.loadedWords[word] = true;
  // The cache checks each instruction's bytes before it runs; nothing to drop.
}

std::uint32_t Cpu::ProgramCounter() const { return state_->ProgramCounter(); }
bool Cpu::InInterrupt() const { return state_->InInterrupt(); }
bool Cpu::Sleeping() const { return state_->sleeping; }
std::uint64_t Cpu::Instructions() const { return state_->instructions; }
std::string_view Cpu::Console() const { return state_->console; }
void Cpu::SetConsoleSink(std::function<void(char)> sink) { state_->consoleSink = std::move(sink); }
void Cpu::SetTrace(std::function<void(const TraceRecord&)> sink) { state_->traceSink = std::move(sink); }

void Cpu::SetWatchpoint(std::uint32_t address, Access kinds, bool on) {
  State& s = *state_;
  const std::uint32_t word = address & ~1u;
  auto& bits = s.watchpoints[word];
  bits = on ? static_cast<std::uint8_t>(bits | static_cast<std::uint8_t>(kinds))
            : static_cast<std::uint8_t>(bits & ~static_cast<std::uint8_t>(kinds));
  if (bits == 0) s.watchpoints.erase(word);
}

namespace {
CachePage& PageOf(std::vector<std::unique_ptr<CachePage>>& cache, std::uint32_t address) {
  auto& page = cache[(address & kCodeMask) >> kCachePageBits];
  if (!page) page = std::make_unique<CachePage>();
  return *page;
}
CachedInstruction& Slot(std::vector<std::unique_ptr<CachePage>>& cache, std::uint32_t address) {
  return PageOf(cache, address)[(address & ((1u << kCachePageBits) - 1)) >> 1];
}
}  // namespace

void Cpu::SetBreakpoint(std::uint32_t address, bool on) { Slot(state_->cache, address & ~1u).breakpoint = on; }

std::optional<std::uint16_t> Cpu::ReadRegister(std::string_view name) const {
  const State& s = *state_;
  if (SameName(name, "IP")) return s.ip;
  for (unsigned n = 0; n < 16; ++n) {
    if (SameName(name, "R" + std::to_string(n))) return s.Gpr(n);
  }
  for (unsigned n = 0; n < 8; ++n) {
    if (SameName(name, "RL" + std::to_string(n))) return s.ByteGpr(2 * n);
    if (SameName(name, "RH" + std::to_string(n))) return s.ByteGpr(2 * n + 1);
  }
  const isa::ChipRegister* reg = isa::FindChipRegister(name);
  if (reg == nullptr) return std::nullopt;
  switch (s.wordKinds[(reg->address - kInternalFirst) / 2]) {
    case WordKind::kCore: return s.CoreRegister(reg->address);
    case WordKind::kPeripheral:
      // Timers are worked out from the clock when read; that changes no
      // state the program could tell apart.
      return const_cast<State&>(s).ReadPeripheral(reg->address);
    case WordKind::kHost:
      for (const host::ChipRegister& r : s.sim.Sfrs()) {
        if (r.address == reg->address) return r.value;
      }
      return std::nullopt;
    default: return s.Peek16(reg->address);
  }
}

bool Cpu::WriteRegister(std::string_view name, std::uint16_t value) {
  State& s = *state_;
  s.recheck = true;
  if (SameName(name, "IP")) {
    s.ip = static_cast<std::uint16_t>(value & ~1u);
    return true;
  }
  if (SameName(name, "CSP")) {
    s.csp = value & 0xFFu;
    return true;
  }
  for (unsigned n = 0; n < 16; ++n) {
    if (SameName(name, "R" + std::to_string(n))) {
      s.SetGpr(n, value);
      return true;
    }
  }
  for (unsigned n = 0; n < 8; ++n) {
    if (SameName(name, "RL" + std::to_string(n)) || SameName(name, "RH" + std::to_string(n))) {
      s.SetByteGpr(2 * n + (std::toupper(static_cast<unsigned char>(name[1])) == 'H' ? 1 : 0),
                   static_cast<std::uint8_t>(value));
      return true;
    }
  }
  const isa::ChipRegister* reg = isa::FindChipRegister(name);
  if (reg == nullptr) return false;
  if (s.knownHostRegisters != s.sim.Sfrs().size()) s.ClassifyInternalWords();
  s.WriteInternal(reg->address, value);
  return true;
}


bool Cpu::State::Fetchable(std::uint32_t address) const {
  if (address >= kInternalFirst && address <= kInternalLast) return true;
  if (loadedWords[address / 2]) return true;
  for (const host::MappedRange& range : sim.MappedRanges()) {
    if (range.read && address >= range.first && address <= range.last) return true;
  }
  return false;
}

std::string Cpu::State::DisassembleAt(std::uint32_t address) const {
  const std::uint32_t bytes = CodeBytes(address);
  const std::uint8_t raw[4] = {static_cast<std::uint8_t>(bytes), static_cast<std::uint8_t>(bytes >> 8),
                               static_cast<std::uint8_t>(bytes >> 16), static_cast<std::uint8_t>(bytes >> 24)};
  isa::Decoded decoded;
  if (isa::Decode(raw, address, decoded) != isa::DecodeStatus::kOk) return "no instruction";
  return isa::FormatInstruction(decoded);
}

namespace {

// The GPR a word operand names directly (Rw, or reg F0h-FFh), or -1.
int DirectGpr(const isa::DecodedOperand& o) {
  if (o.kind == isa::OperandKind::kRw) return o.reg;
  if (o.kind == isa::OperandKind::kRegWord && o.value >= isa::kFirstGprShortAddress) return static_cast<int>(o.value & 0xF);
  return -1;
}

bool IsImmediate(const isa::DecodedOperand& o) {
  return o.kind == isa::OperandKind::kData3 || o.kind == isa::OperandKind::kData4 ||
         o.kind == isa::OperandKind::kData16;
}

FastPath WordAluPath(isa::Op op) {
  switch (op) {
    case isa::Op::kAdd: return FastPath::kAdd;
    case isa::Op::kAddc: return FastPath::kAddc;
    case isa::Op::kSub: return FastPath::kSub;
    case isa::Op::kSubc: return FastPath::kSubc;
    case isa::Op::kCmp: return FastPath::kCmp;
    case isa::Op::kXor: return FastPath::kXor;
    case isa::Op::kAnd: return FastPath::kAnd;
    case isa::Op::kOr: return FastPath::kOr;
    case isa::Op::kMov: return FastPath::kMove;
    default: return FastPath::kGeneral;
  }
}

void ChooseFastPath(CachedInstruction& slot) {
  const isa::Decoded& d = slot.decoded;
  const isa::Op op = d.form->op;
  slot.fast = FastPath::kGeneral;
  slot.isJump = IsJump(op);
  slot.length = d.length;
  slot.cycles = d.form->cycles;
  const int target = DirectGpr(d.operands[0]);
  const int source = DirectGpr(d.operands[1]);
  slot.target = static_cast<std::uint8_t>(target < 0 ? 0 : target);
  slot.source = static_cast<std::uint8_t>(source < 0 ? 0 : source);
  slot.fromRegister = source >= 0;
  slot.immediate = static_cast<std::uint16_t>(d.operands[1].value);
  if (op == isa::Op::kJmpr) {
    slot.fast = FastPath::kJumpRelative;
    slot.target = static_cast<std::uint8_t>(d.operands[0].value);  // the condition
  } else if (target >= 0 && (source >= 0 || IsImmediate(d.operands[1]))) {
    slot.fast = WordAluPath(op);
  }
}
}  // namespace

// Decodes the instruction at `address` into its cache slot. False (with the
// trap entered) when there is none to run.
bool Cpu::State::DecodeInto(CachedInstruction& slot, std::uint32_t address, std::uint32_t bytes) {
  // A return to an odd address, or code where nothing is mapped: the
  // illegal instruction access trap.
  if ((address & 1u) != 0 || !Fetchable(address)) {
    EnterTrap(kTrapClassB, kTfrInstructionAccess);
    return false;
  }
  const std::uint8_t raw[4] = {static_cast<std::uint8_t>(bytes), static_cast<std::uint8_t>(bytes >> 8),
                               static_cast<std::uint8_t>(bytes >> 16), static_cast<std::uint8_t>(bytes >> 24)};
  if (isa::Decode(raw, address, slot.decoded) != isa::DecodeStatus::kOk) {
    // The trap returns past what is no instruction: the four bytes of a
    // protected instruction, else the one word (our choice: the manual
    // leaves the pushed IP of these traps open).
    const bool isProtected = IsProtectedOpcode(raw[0]);
    ip = static_cast<std::uint16_t>(ip + (isProtected ? 4 : 2));
    EnterTrap(kTrapClassB, isProtected ? kTfrProtection : kTfrUndefinedOpcode);
    slot.valid = false;
    return false;
  }
  slot.byteMask = slot.decoded.length == 4 ? 0xFFFFFFFFu : 0x0000FFFFu;
  slot.bytes = bytes & slot.byteMask;
  slot.valid = true;
  ChooseFastPath(slot);
  return true;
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
    lastPage = &PageOf(cache, address);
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
        s.RunPeripherals();
        if (s.sim.Clock() >= s.WatchdogDeadline()) {
          const std::uint32_t at = s.ProgramCounter();
          Reset();
          s.Poke16(kWdtcon, static_cast<std::uint16_t>(s.Peek16(kWdtcon) | kWdtconWatchdogReset));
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
        if (!s.AnyWakeSource() || next == UINT64_MAX) {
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
        Reset();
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
