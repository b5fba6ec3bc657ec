// The processor's state, shared by the files of the core (one concern
// each): data memory (data_memory.cpp), the ALU's results and flags
// (alu.h), instruction execution (execute.cpp), traps and interrupts
// (exceptions.cpp), the decode cache and the run loop (cpu.cpp).
//
// Where things live: the GPRs, internal RAM and every SFR that is plain
// storage sit in the host's memory space at 00'F000h-00'FFFFh, so that a
// plug-in or a script reading internal RAM sees what the program wrote.
// The registers the CPU itself uses on every instruction (PSW, IP, CSP,
// SP, CP, DPPs, MDH, MDL, MDC) are members here; reads and writes of
// their SFR addresses are routed to them. Chip registers that the host
// or a plug-in declared (P2, DP2, P8, ...) are the host's: the core reads
// and writes them through the Simulator so that their watches run.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cpu.h"
#include "cpu_link.h"
#include "decoder.h"
#include "peripherals/peripherals.h"
#include "simulator.h"

namespace agsi::cpu {

// PSW bits as the manual lays them out.
inline constexpr std::uint16_t kFlagN = 1u << 0;
inline constexpr std::uint16_t kFlagC = 1u << 1;
inline constexpr std::uint16_t kFlagV = 1u << 2;
inline constexpr std::uint16_t kFlagZ = 1u << 3;
inline constexpr std::uint16_t kFlagE = 1u << 4;
inline constexpr std::uint16_t kFlagsMask = 0x1F;
inline constexpr std::uint16_t kPswIen = 1u << 11;
inline constexpr int kPswIlvlShift = 12;

// xxIC interrupt control register fields.
inline constexpr std::uint16_t kIcRequest = 1u << 7;  // xxIR
inline constexpr std::uint16_t kIcEnable = 1u << 6;   // xxIE

// TFR (trap flag register) bits and the trap numbers of the hardware traps.
inline constexpr std::uint16_t kTfrStackOverflow = 1u << 14;   // STKOF
inline constexpr std::uint16_t kTfrStackUnderflow = 1u << 13;  // STKUF
inline constexpr std::uint16_t kTfrUndefinedOpcode = 1u << 7;  // UNDOPC
inline constexpr std::uint16_t kTfrProtection = 1u << 3;       // PRTFLT
inline constexpr std::uint16_t kTfrOperandAccess = 1u << 2;    // ILLOPA
inline constexpr std::uint16_t kTfrInstructionAccess = 1u << 1;  // ILLINA
inline constexpr std::uint8_t kTrapStackOverflow = 0x04;       // vector 00'0010h
inline constexpr std::uint8_t kTrapStackUnderflow = 0x06;      // vector 00'0018h
inline constexpr std::uint8_t kTrapClassB = 0x0A;              // vector 00'0028h, shared by the class B traps

// SYSCON: segmentation disabled (no CSP on the stack for calls, traps, interrupts).
inline constexpr std::uint16_t kSysconSgtdis = 1u << 11;
// MDC: the MD registers hold a result (set by MUL/DIV and by writing MDL/MDH).
inline constexpr std::uint16_t kMdcMdriu = 1u << 4;

// The SFR addresses the core routes to its members.
inline constexpr std::uint32_t kAddrDpp0 = 0xFE00, kAddrCsp = 0xFE08, kAddrMdh = 0xFE0C, kAddrMdl = 0xFE0E,
                               kAddrCp = 0xFE10, kAddrSp = 0xFE12, kAddrStkov = 0xFE14, kAddrStkun = 0xFE16,
                               kAddrMdc = 0xFF0E, kAddrPsw = 0xFF10, kAddrSyscon = 0xFF12, kAddrZeros = 0xFF1C,
                               kAddrOnes = 0xFF1E, kAddrTfr = 0xFFAC;

// Internal addresses: ESFRs, internal RAM and SFRs in segment 0.
inline constexpr std::uint32_t kInternalFirst = 0xF000;
inline constexpr std::uint32_t kInternalLast = 0xFFFF;
inline constexpr std::uint32_t kInternalWords = (kInternalLast - kInternalFirst + 1) / 2;

// An access to external memory costs the bus cycle on top of the
// instruction's time: we model a demultiplexed 16-bit bus without wait
// states, one bus cycle of 2 CPU clock cycles per access (our choice; the
// chip's BUSCONx can program longer ones).
inline constexpr std::uint64_t kExternalAccessCycles = 2;
// From an interrupt request's acceptance to the service routine's first
// instruction (the injected TRAP and the pipeline refill).
inline constexpr std::uint64_t kInterruptEntryCycles = 5;

// What a word of the internal area is to a data access.
enum class WordKind : std::uint8_t {
  kPlain,      // storage in the memory space
  kCore,       // a register the core holds as a member
  kHost,       // a chip register of the host (watches run)
  kInterruptControl,  // an xxIC register: storage, and interrupts are looked at again
  kPeripheral, // a register of a modelled peripheral
  kUnmodelled, // a chip register no model stands behind: storage, and the trace says so once
};

// An interrupt source: its xxIC register and trap number.
struct InterruptSource {
  std::uint32_t controlAddress;
  std::uint8_t trapNumber;
};

// The instructions of a compute loop run without the general operand
// machinery: a word ALU operation or a move between GPRs and immediates,
// and the relative jump. Chosen once, when the instruction is decoded.
enum class FastPath : std::uint8_t {
  kGeneral,
  kAdd, kAddc, kSub, kSubc, kCmp, kXor, kAnd, kOr,  // word Rw, Rw / Rw, #data
  kMove,                                            // MOV Rw, Rw / Rw, #data
  kJumpRelative,                                    // JMPR cc, rel
};

// One decoded instruction in the cache, valid while the memory still holds
// the bytes it was decoded from.
struct alignas(64) CachedInstruction {
  // What the run loop reads for every instruction first, in one cache line.
  std::uint32_t bytes = 0;      // the instruction's bytes, little-endian, unused ones zero
  std::uint32_t byteMask = 0;   // which of `bytes` belong to it
  bool valid = false;
  bool breakpoint = false;
  FastPath fast = FastPath::kGeneral;
  bool isJump = false;         // a jump that may land on itself (the end of a test program)
  bool fromRegister = false;   // the fast path's source is `source`, else `immediate`
  std::uint8_t length = 0;     // the form's length and base cycles, at hand
  std::uint8_t cycles = 0;
  std::uint8_t target = 0;     // the fast path's GPR
  std::uint8_t source = 0;     // its source GPR
  std::uint16_t immediate = 0; // or its immediate value
  isa::Decoded decoded;
};
inline constexpr std::uint32_t kCachePageBits = 8;  // 256 bytes: 128 instruction slots
inline constexpr std::uint32_t kCacheSlots = (1u << kCachePageBits) / 2;
using CachePage = std::array<CachedInstruction, kCacheSlots>;

// A trap raised in the middle of an instruction (odd word address,
// undefined opcode): the instruction is abandoned and the trap entered.
struct TrapSignal {
  std::uint16_t tfrBit;
  std::uint8_t trapNumber;
};

// Where an operand lives: a GPR (in internal RAM, no side effects) or a
// data address (24-bit) with whatever the address is.
struct Location {
  std::uint32_t address;
  bool gpr;
};

// "00'0124": a code address as segment and offset, as the chip's tools write it.
std::string CodeAddressText(std::uint32_t address);
// The chip's interrupt sources (exceptions.cpp).
std::vector<InterruptSource> ChipInterruptSources();

inline constexpr std::uint32_t kCodeMask = 0xFFFFFF;  // 24-bit code addresses

struct Cpu::State : host::CpuLink, peripherals::InterruptSink, peripherals::OutputSink {
  explicit State(host::Simulator& simulator);

  host::Simulator& sim;
  std::uint8_t* memory;  // the host's memory space

  // ---- core registers ----
  std::uint16_t psw = 0, ip = 0, csp = 0, sp = 0, cp = 0, mdh = 0, mdl = 0, mdc = 0, syscon = 0, stkov = 0,
                stkun = 0;
  std::array<std::uint16_t, 4> dpp{};

  // ---- EXT*/ATOMIC sequences: instructions still covered, the current one included ----
  std::uint8_t sequenceCount = 0;
  bool extRegisters = false;  // EXTR: reg/bitoff reach the ESFR area
  bool extPage = false;
  bool extSegment = false;
  std::uint16_t extValue = 0;  // the page (10 bits) or the segment (8 bits)

  // ---- run state ----
  std::uint32_t instructionAddress = 0;  // CSP:IP of the instruction executing
  std::uint64_t instructions = 0;
  std::uint64_t extraCycles = 0;  // this instruction's cycles beyond its base time
  std::uint8_t notTakenSaving = 0; // cycles a branch not taken saves on its form's time
  std::uint16_t pendingTraps = 0; // TFR bits of stack traps raised by this instruction
  bool sleeping = false;
  bool poweredDown = false;       // PWRDN ran: nothing runs until a reset
  int serviceDepth = 0;           // interrupt and trap routines entered and not yet left
  bool recheck = true;            // look at interrupts and host requests before the next instruction
  int postIncrementRegister = -1; // [Rw+] applied after the operation
  std::uint16_t postIncrementAmount = 0;
  bool skipBreakpointAt = false;  // resume over the breakpoint the last run stopped at
  std::uint32_t resumeAddress = 0;
  Stop stop;                      // set by an instruction that ends the run

  // ---- the internal area's words ----
  std::array<WordKind, kInternalWords> wordKinds{};
  // The chip registers without a model that the trace has named already.
  std::array<bool, kInternalWords> unmodelledNamed{};
  std::size_t knownHostRegisters = 0;
  std::vector<InterruptSource> interruptSources;

  // ---- decode cache: 64 Ki pages of 256 bytes, made when first used ----
  std::vector<std::unique_ptr<CachePage>> cache;
  CachePage& PageOf(std::uint32_t address) {
    auto& page = cache[(address & kCodeMask) >> kCachePageBits];
    if (!page) page = std::make_unique<CachePage>();
    return *page;
  }
  CachePage* lastPage = nullptr;  // the page the last instruction came from
  std::uint32_t lastPageNumber = UINT32_MAX;
  std::vector<bool> loadedWords;  // words placed by LoadCode (a trap vector holds code only there)

  // ---- debugging ----
  std::map<std::uint32_t, std::uint8_t> watchpoints;  // address -> Access bits
  bool watchHit = false;
  std::function<void(const TraceRecord&)> traceSink;
  std::string traceText;

  // ---- ASC0 ----
  std::string console;
  std::function<void(char)> consoleSink;

  // CpuLink
  std::uint32_t ProgramCounter() const override { return (std::uint32_t{csp} << 16) | ip; }
  bool InInterrupt() const override { return serviceDepth > 0; }
  bool Sleeping() const override { return sleeping; }
  bool DeclareInterrupt(std::uint32_t vectorAddress, std::uint32_t controlRegister, const char* name) override;

  // ---- GPRs (always internal RAM through CP) ----
  std::uint32_t GprAddress(unsigned n) const { return (cp + 2u * n) & 0xFFFFu; }
  std::uint16_t Gpr(unsigned n) const {
    std::uint16_t v;
    std::memcpy(&v, memory + GprAddress(n), 2);
    return v;
  }
  void SetGpr(unsigned n, std::uint16_t v) { std::memcpy(memory + GprAddress(n), &v, 2); }
  std::uint8_t ByteGpr(unsigned n) const { return memory[(cp + n) & 0xFFFFu]; }
  void SetByteGpr(unsigned n, std::uint8_t v) { memory[(cp + n) & 0xFFFFu] = v; }

  // ---- data memory (data_memory.cpp) ----
  std::uint32_t DataAddress(std::uint16_t address) const;  // through DPPs or EXTP/EXTS
  std::uint32_t RegAddress(std::uint8_t raw, bool byte) const;
  Location RegLocation(std::uint8_t raw, bool byte) const;
  Location BitoffLocation(std::uint8_t raw) const;
  std::uint16_t ReadWord(std::uint32_t address);
  std::uint8_t ReadByte(std::uint32_t address);
  void WriteWord(std::uint32_t address, std::uint16_t value);
  void WriteByte(std::uint32_t address, std::uint8_t value);
  std::uint16_t ReadWordAt(Location at) { return at.gpr ? Peek16(at.address) : ReadWord(at.address); }
  std::uint8_t ReadByteAt(Location at) { return at.gpr ? memory[at.address] : ReadByte(at.address); }
  void WriteWordAt(Location at, std::uint16_t v) { at.gpr ? Poke16(at.address, v) : WriteWord(at.address, v); }
  void WriteByteAt(Location at, std::uint8_t v) {
    if (at.gpr) {
      memory[at.address] = v;
    } else {
      WriteByte(at.address, v);
    }
  }
  std::uint16_t Peek16(std::uint32_t address) const {
    std::uint16_t v;
    std::memcpy(&v, memory + address, 2);
    return v;
  }
  void Poke16(std::uint32_t address, std::uint16_t v) { std::memcpy(memory + address, &v, 2); }
  std::uint16_t ReadInternal(std::uint32_t address);
  void WriteInternal(std::uint32_t address, std::uint16_t value);
  std::uint16_t CoreRegister(std::uint32_t address) const;
  void SetCoreRegister(std::uint32_t address, std::uint16_t value);
  void ClassifyInternalWords();
  void NameUnmodelled(std::uint32_t address);
  void NoteWatchpoint(std::uint32_t address, Cpu::Access kind);

  // ---- system stack (segment 0, SP) ----
  void Push(std::uint16_t value);
  std::uint16_t Pop();

  // ---- traps and interrupts (exceptions.cpp) ----
  bool Segmented() const { return (syscon & kSysconSgtdis) == 0; }
  std::uint8_t CpuLevel() const { return static_cast<std::uint8_t>(psw >> kPswIlvlShift); }
  void EnterTrap(std::uint8_t trapNumber, std::uint16_t tfrBit);  // hardware trap
  void EnterRoutine(std::uint8_t trapNumber);                        // push PSW, CSP, IP; jump
  bool TakeInterrupt();  // the highest request above the CPU level, when interrupts are enabled
  bool AnyWakeSource() const;
  bool RequestPending() const;
  std::uint16_t ReadControl(std::uint32_t address) const;
  void WriteControl(std::uint32_t address, std::uint16_t value);

  // ---- execution (execute.cpp) ----
  void Execute(const isa::Decoded& d);
  std::uint16_t Operand(const isa::DecodedOperand& o, bool byte);
  Location Locate(const isa::DecodedOperand& o, bool byte);
  void Jump(std::uint32_t target);
  // The condition codes as the manual's table defines them.
  bool Condition(std::uint8_t code) const {
    const bool n = (psw & kFlagN) != 0, c = (psw & kFlagC) != 0, v = (psw & kFlagV) != 0, z = (psw & kFlagZ) != 0,
               e = (psw & kFlagE) != 0;
    switch (code & 0xF) {
      case 0x0: return true;              // cc_UC
      case 0x1: return !z && !e;          // cc_NET
      case 0x2: return z;                 // cc_Z, cc_EQ
      case 0x3: return !z;                // cc_NZ, cc_NE
      case 0x4: return v;                 // cc_V
      case 0x5: return !v;                // cc_NV
      case 0x6: return n;                 // cc_N
      case 0x7: return !n;                // cc_NN
      case 0x8: return c;                 // cc_C, cc_ULT
      case 0x9: return !c;                // cc_NC, cc_UGE
      case 0xA: return !((n != v) || z);  // cc_SGT
      case 0xB: return (n != v) || z;     // cc_SLE
      case 0xC: return n != v;            // cc_SLT
      case 0xD: return n == v;            // cc_SGE
      case 0xE: return !(c || z);         // cc_UGT
      default: return c || z;             // cc_ULE
    }
  }

  // ---- the on-chip peripherals (peripherals/, driven in peripheral_link.cpp) ----
  // Their clock is the host's plus the cycles the host's clock was set
  // back by (RestartClock): it never runs backwards, and an event keeps the
  // cycles it still had to come, as the host's own timers do.
  std::uint64_t clockBase = 0;
  std::uint64_t lastClock = 0;
  // The clock handed to a model's call. Every call into the models takes
  // it, so it also forgets their next event, which only such a call moves.
  std::uint64_t PeripheralClock() {
    peripheralEventKnown = false;
    return PeripheralNow();
  }
  std::uint64_t PeripheralNow() {
    FollowClock();
    return sim.Clock() + clockBase;
  }
  // The models' next event on their clock, asked of them once after each
  // call into them (the run loop looks at it after every bus access).
  std::uint64_t PeripheralEvent() {
    if (!peripheralEventKnown) {
      peripheralEvent = periph.NextEvent();
      peripheralEventKnown = true;
    }
    return peripheralEvent;
  }
  // The host cycle of the peripherals' next event (passed ones at once).
  std::uint64_t PeripheralDeadline() {
    const std::uint64_t event = PeripheralEvent();
    if (event == peripherals::kNever) return UINT64_MAX;
    return event > clockBase ? event - clockBase : 0;
  }
  std::uint64_t peripheralEvent = 0;
  bool peripheralEventKnown = false;
  // Notes the host's clock; where it went back (a restart), clockBase moves on.
  void FollowClock() {
    const std::uint64_t now = sim.Clock();
    if (now < lastClock) clockBase += lastClock - now;
    lastClock = now;
  }
  bool watchdogExpired = false;  // the watchdog asked for the chip's reset
  // InterruptSink, OutputSink
  void RequestInterrupt(std::uint16_t controlAddress, std::uint64_t cycle) override;
  void RequestWatchdogReset(std::uint64_t cycle) override;
  void ConsoleByte(std::uint8_t byte, std::uint64_t cycle) override;
  void Report(std::string_view message, std::uint64_t cycle) override;
  peripherals::Peripherals periph{*this};

  // ---- fetch, decode and one instruction (cpu.cpp) ----
  // The 4 bytes at a code address, little-endian (zero beyond the memory space).
  std::uint32_t CodeBytes(std::uint32_t address) const {
    std::uint32_t bytes = 0;
    if (address <= host::kMemorySize - 4) [[likely]] {
      std::memcpy(&bytes, memory + address, 4);
    } else {
      for (std::uint32_t i = 0; address + i < host::kMemorySize; ++i) bytes |= std::uint32_t{memory[address + i]} << (8 * i);
    }
    return bytes;
  }
  bool Fetchable(std::uint32_t address) const;
  std::string DisassembleAt(std::uint32_t address) const;
  bool DecodeInto(CachedInstruction& slot, std::uint32_t address, std::uint32_t bytes);
  void StepOne();
  void FinishGeneral(const CachedInstruction& slot, std::uint32_t address);
  void NoteJumpToSelf(const CachedInstruction& slot, std::uint32_t address);
  std::array<std::uint8_t, 4> traceBytes{};

  // ---- reset and memory layout (cpu.cpp) ----
  void ResetRegisters(peripherals::ResetSource source = peripherals::ResetSource::kHardware);
};

}  // namespace agsi::cpu
