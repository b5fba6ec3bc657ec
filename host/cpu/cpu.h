// The processor of the simulated chip: a C167-class core that runs machine
// code out of the host core's memory. It is a client of the host core as a
// stimulus script is: every external access and every access of a chip
// register that the host or a plug-in declared goes through the Simulator,
// so the plug-ins' watches run unchanged and cannot tell firmware from a
// script. The host core knows the processor only through CpuLink (below).
//
// The per-instruction path allocates nothing and looks nothing up by name;
// instructions are decoded once per address (the cache is dropped for a
// range whenever code there is written or loaded).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace agsi::host {
class Simulator;
}

namespace agsi::cpu {

// Why a run returned.
enum class StopReason : std::uint8_t {
  kNone,             // the run reached its cycle or instruction budget
  kPowerDown,        // PWRDN executed
  kIdleForever,      // IDLE with nothing that could end it (no interrupt source, the watchdog disabled)
  kJumpToSelf,       // a jump to itself with interrupts disabled (the end of a test program)
  kBreakpoint,       // an address breakpoint, before its instruction runs
  kWatchpoint,       // a data breakpoint, after the access's instruction
  kHostStop,         // a plug-in or the user asked the simulator to stop
  kWatchdogReset,    // the watchdog ran out and reset the chip (the run stops there)
  kSoftwareReset,    // SRST
  kFault,            // a trap whose vector holds no code (the address says where); details in `message`
  kAccessViolation,  // an access outside the mapped memory; `message` names address and instruction
};

struct Stop {
  StopReason reason = StopReason::kNone;
  std::uint32_t address = 0;  // CSP:IP (24 bits) of the instruction concerned
  std::string message;        // empty for kNone
};

// One executed instruction, for --trace-cpu and the debugger.
struct TraceRecord {
  std::uint64_t cycle;        // the clock when the instruction began
  std::uint32_t address;      // its CSP:IP
  std::span<const std::uint8_t> bytes;
  std::string_view text;      // its disassembly
};

class Cpu {
 public:
  // Attaches to the simulator: maps internal RAM, the SFR areas (the
  // host's chip registers stay the host's), and installs itself as the
  // host core's CpuLink. One Cpu per Simulator.
  explicit Cpu(host::Simulator& simulator);
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  // The chip's reset: registers, peripherals and interrupt state to their
  // reset values, CSP:IP = 0, the watchdog running. Memory keeps its bytes.
  void Reset();

  // Copies bytes into the simulated memory as a loader does (no watches),
  // maps them readable, and drops the decode cache over them.
  void LoadCode(std::uint32_t address, std::span<const std::uint8_t> bytes);

  // Runs until the clock reaches `cycle` (the instruction that crosses it
  // completes), or `instructions` have run, or a stop.
  Stop Run(std::uint64_t cycle, std::uint64_t instructions = UINT64_MAX);
  Stop Step(std::uint64_t instructions = 1) { return Run(UINT64_MAX, instructions); }

  // Registers by name as the chip's manual names them: R0-R15, RL0-RH7,
  // PSW, IP, CSP, SP, CP, DPP0-3, MDH, MDL, MDC, and any SFR/ESFR of the
  // chip's register table. nullopt for an unknown name.
  std::optional<std::uint16_t> ReadRegister(std::string_view name) const;
  bool WriteRegister(std::string_view name, std::uint16_t value);
  std::uint32_t ProgramCounter() const;  // CSP:IP, 24 bits
  bool InInterrupt() const;              // a service routine of an interrupt or trap is running
  bool Sleeping() const;                 // IDLE
  std::uint64_t Instructions() const;    // executed since the last reset

  // Debugging.
  void SetBreakpoint(std::uint32_t address, bool on);
  enum class Access : std::uint8_t { kRead = 1, kWrite = 2 };
  void SetWatchpoint(std::uint32_t address, Access kinds, bool on);
  void SetTrace(std::function<void(const TraceRecord&)> sink);  // empty: off

  // What the program sent through the serial port ASC0, byte by byte.
  std::string_view Console() const;
  void SetConsoleSink(std::function<void(char)> sink);  // each byte once its data bits are on the line (S0TIR)

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace agsi::cpu
