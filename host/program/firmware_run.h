// The firmware on the chip (--firmware): the processor core attached to the
// host's simulator, the program loaded into it, the symbols that name its
// addresses, the user's breakpoints, and how a run of it stopped. The script
// runner, the report and the debugger pane all reach the processor through
// this one object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cpu.h"
#include "firmware_pacing.h"
#include "intel_hex.h"
#include "symbol_map.h"

namespace agsi::host {
class Simulator;
}

namespace agsi::host::program {

// The registers the report and the JSON give, in their order.
inline constexpr std::string_view kReportedRegisters[] = {
    "R0",  "R1",  "R2",  "R3", "R4", "R5", "R6",   "R7",   "R8",   "R9",   "R10", "R11", "R12",
    "R13", "R14", "R15", "PSW", "IP", "CSP", "SP", "CP", "DPP0", "DPP1", "DPP2", "DPP3", "MDH", "MDL", "MDC"};

// "00'0124": a code address as segment and offset.
std::string FormatCodeAddress(std::uint32_t address);
// A word for each reason, as the JSON report gives it ("jump-to-self").
std::string_view StopReasonWord(cpu::StopReason reason);
// Whether the program cannot go on after this stop without a reset.
bool EndsProgram(cpu::StopReason reason);
// Whether the stop is a fault of the program (the run's exit status says so).
bool IsProgramFault(cpu::StopReason reason);

class Firmware {
 public:
  Firmware(Simulator& simulator, std::string name);
  ~Firmware();
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  // Copies the image into the simulated memory and resets the chip.
  void Load(const intel_hex::Image& image);
  // The chip's reset (the plug-ins are reset by the host): the program
  // starts again from 00'0000 and the last stop is forgotten.
  void Reset();

  cpu::Cpu& Cpu() { return *cpu_; }
  const cpu::Cpu& Cpu() const { return *cpu_; }
  Simulator& Sim() { return simulator_; }
  const std::string& Name() const { return name_; }

  // Runs up to the cycle (or the instruction count); an address breakpoint
  // at the instruction where the run starts does not stop it again, so
  // that a run goes on from a breakpoint. A stop that ends the program is
  // kept: later runs return it at once.
  // `alsoStopAt` is a breakpoint for this run only (cpu.run_until).
  cpu::Stop Run(std::uint64_t cycle, std::uint64_t instructions = UINT64_MAX,
                std::optional<std::uint32_t> alsoStopAt = std::nullopt);
  // Told of every instruction before it runs (--trace-cpu, the VCD's
  // cpu.ip); the processor traces only while someone listens.
  void AddTraceListener(std::function<void(const cpu::TraceRecord&)> listener);

  // Told at the end of every Run (the trace writes its last line).
  void SetRunObserver(std::function<void()> observer) { runObserver_ = std::move(observer); }
  // The stop that ended the program, if it has ended.
  const std::optional<cpu::Stop>& Ended() const { return ended_; }
  // The last stop of any kind other than a finished budget.
  const std::optional<cpu::Stop>& LastStop() const { return lastStop_; }

  // Address breakpoints as the user set them (the debugger pane and the
  // script see the same set).
  void SetBreakpoint(std::uint32_t address, bool on);
  bool HasBreakpoint(std::uint32_t address) const { return breakpoints_.contains(address); }
  const std::set<std::uint32_t>& Breakpoints() const { return breakpoints_; }

  // How the run keeps pace with real time (unpaced until set).
  void SetPacing(double speed, std::uint64_t clockHz) { pacer_ = Pacer(speed, clockHz); }
  Pacer& Pacing() { return pacer_; }
  const Pacer& Pacing() const { return pacer_; }

  SymbolMap& Symbols() { return symbols_; }
  const SymbolMap& Symbols() const { return symbols_; }

  // With a person at the debugger: a breakpoint, a data breakpoint or the
  // run-to place met while the program runs pauses the whole run, so that
  // the person sees where it stands.
  void SetPauseAtStops(bool on) { pauseAtStops_ = on; }
  bool PausesAtStops() const { return pauseAtStops_; }
  // Run to cursor: a place where the next run stops once.
  void SetRunTo(std::optional<std::uint32_t> address) { runTo_ = address; }
  const std::optional<std::uint32_t>& RunTo() const { return runTo_; }
  void RequestPause(const cpu::Stop& stop) { pauseRequest_ = stop; }
  // The stop that asked the run to pause, once.
  std::optional<cpu::Stop> TakePauseRequest() {
    std::optional<cpu::Stop> request = std::move(pauseRequest_);
    pauseRequest_.reset();
    return request;
  }
  // "00'0124" or "00'0124 main_loop+4".
  std::string DescribeAddress(std::uint32_t address) const;

  // One instruction at the address, from the memory as the program would
  // fetch it (no watches run): its length (0 when the bytes are no
  // instruction: then one byte is shown) and text.
  struct Line {
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
    std::string text;
    bool valid;
  };
  Line Disassemble(std::uint32_t address) const;
  // "00'0124  E6 F0 34 12  MOV R0, #1234h" with the symbol's name on a line
  // of its own before an address that a symbol names.
  std::string DisassemblyText(std::uint32_t address, int count) const;

  // "program stopped at 00'0124 (JMPR cc_UC, $) after 12345 instructions,
  // 24690 cycles", and the core's message after a colon where it has one.
  std::string DescribeStop(const cpu::Stop& stop) const;

 private:
  Simulator& simulator_;
  std::string name_;
  std::unique_ptr<cpu::Cpu> cpu_;
  SymbolMap symbols_;
  std::set<std::uint32_t> breakpoints_;
  std::optional<cpu::Stop> ended_;
  std::optional<cpu::Stop> lastStop_;
  Pacer pacer_{0.0, 1};
  std::function<void()> runObserver_;
  bool pauseAtStops_ = false;
  std::optional<std::uint32_t> runTo_;
  std::optional<cpu::Stop> pauseRequest_;
  std::vector<std::function<void(const cpu::TraceRecord&)>> traceListeners_;
};

}  // namespace agsi::host::program
