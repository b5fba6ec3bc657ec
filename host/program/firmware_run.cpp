#include "firmware_run.h"

#include <cstdio>

#include "assembler_interface.h"
#include "simulator.h"

namespace agsi::host::program {
namespace {

// The longest instruction of the family has four bytes.
constexpr std::uint32_t kMaxInstructionBytes = 4;

}  // namespace

std::string FormatCodeAddress(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X'%04X", (address >> 16) & 0xFFu, address & 0xFFFFu);
  return text;
}

std::string_view StopReasonWord(cpu::StopReason reason) {
  using cpu::StopReason;
  switch (reason) {
    case StopReason::kNone: return "none";
    case StopReason::kPowerDown: return "power-down";
    case StopReason::kIdleForever: return "idle";
    case StopReason::kJumpToSelf: return "jump-to-self";
    case StopReason::kBreakpoint: return "breakpoint";
    case StopReason::kWatchpoint: return "watchpoint";
    case StopReason::kHostStop: return "host-stop";
    case StopReason::kWatchdogReset: return "watchdog-reset";
    case StopReason::kSoftwareReset: return "software-reset";
    case StopReason::kFault: return "fault";
    case StopReason::kAccessViolation: return "access-violation";
  }
  return "unknown";
}

bool EndsProgram(cpu::StopReason reason) {
  using cpu::StopReason;
  switch (reason) {
    case StopReason::kNone:
    case StopReason::kBreakpoint:
    case StopReason::kWatchpoint:
    case StopReason::kHostStop:
      return false;
    default:
      return true;
  }
}

bool IsProgramFault(cpu::StopReason reason) {
  using cpu::StopReason;
  return reason == StopReason::kFault || reason == StopReason::kAccessViolation ||
         reason == StopReason::kWatchdogReset;
}

Firmware::Firmware(Simulator& simulator, std::string name)
    : simulator_(simulator), name_(std::move(name)), cpu_(std::make_unique<cpu::Cpu>(simulator)) {}

Firmware::~Firmware() = default;

void Firmware::Load(const intel_hex::Image& image) {
  for (const intel_hex::Chunk& chunk : image.chunks) cpu_->LoadCode(chunk.address, chunk.bytes);
  Reset();
}

void Firmware::Reset() {
  cpu_->Reset();
  ended_.reset();
  lastStop_.reset();
}

cpu::Stop Firmware::Run(std::uint64_t cycle, std::uint64_t instructions, std::optional<std::uint32_t> alsoStopAt) {
  if (ended_) return *ended_;
  const bool temporary = alsoStopAt && !breakpoints_.contains(*alsoStopAt);
  const std::uint32_t start = cpu_->ProgramCounter();
  cpu::Stop stop;
  if (instructions > 0 && (breakpoints_.contains(start) || (alsoStopAt && *alsoStopAt == start))) {
    // Step off the breakpoint the run stands on: a run goes on from there.
    // The core passes a breakpoint where the last run stopped at it; where
    // it did not (a step came here), it stops at once, and the second try
    // passes. Either way the core's memory of the stop is used up here.
    if (temporary) cpu_->SetBreakpoint(start, true);
    stop = cpu_->Run(cycle, 1);
    if (stop.reason == cpu::StopReason::kBreakpoint && stop.address == start) stop = cpu_->Run(cycle, 1);
    if (temporary) cpu_->SetBreakpoint(start, false);
    --instructions;
  }
  if (stop.reason == cpu::StopReason::kNone && instructions > 0 && simulator_.Clock() < cycle) {
    if (temporary) cpu_->SetBreakpoint(*alsoStopAt, true);
    stop = cpu_->Run(cycle, instructions);
    if (temporary) cpu_->SetBreakpoint(*alsoStopAt, false);
  }
  if (stop.reason != cpu::StopReason::kNone) lastStop_ = stop;
  if (EndsProgram(stop.reason)) ended_ = stop;
  if (runObserver_) runObserver_();
  return stop;
}

void Firmware::AddTraceListener(std::function<void(const cpu::TraceRecord&)> listener) {
  traceListeners_.push_back(std::move(listener));
  cpu_->SetTrace([this](const cpu::TraceRecord& record) {
    for (const auto& told : traceListeners_) told(record);
  });
}

void Firmware::SetBreakpoint(std::uint32_t address, bool on) {
  if (on) {
    breakpoints_.insert(address);
  } else {
    breakpoints_.erase(address);
  }
  cpu_->SetBreakpoint(address, on);
}

std::string Firmware::DescribeAddress(std::uint32_t address) const {
  const std::string name = symbols_.Describe(address);
  return name.empty() ? FormatCodeAddress(address) : FormatCodeAddress(address) + " " + name;
}

Firmware::Line Firmware::Disassemble(std::uint32_t address) const {
  std::uint8_t bytes[kMaxInstructionBytes] = {};
  std::uint32_t available = 0;
  while (available < kMaxInstructionBytes && address + available < kMemorySize &&
         simulator_.ReadMemory(address + available, 1, bytes + available) == 1) {
    ++available;
  }
  const isa::Disassembly disassembly = isa::DisassembleOne(std::span<const std::uint8_t>(bytes, available), address);
  Line line{address, {}, disassembly.text, disassembly.length > 0};
  const std::uint32_t length = disassembly.length > 0 ? disassembly.length : (available > 0 ? 1u : 0u);
  line.bytes.assign(bytes, bytes + length);
  return line;
}

std::string Firmware::DisassemblyText(std::uint32_t address, int count) const {
  std::string text;
  for (int i = 0; i < count && address < kMemorySize; ++i) {
    const Line line = Disassemble(address);
    const std::string name = symbols_.Describe(address);
    if (!name.empty() && name.find('+') == std::string::npos) text += name + ":\n";
    std::string bytes;
    for (const std::uint8_t byte : line.bytes) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", byte);
      bytes += hex;
    }
    bytes.resize(12, ' ');
    text += FormatCodeAddress(address) + "  " + bytes + " " + (line.valid ? line.text : "?? (" + line.text + ")") + "\n";
    if (line.bytes.empty()) break;
    address += static_cast<std::uint32_t>(line.bytes.size());
  }
  return text;
}

std::string Firmware::DescribeStop(const cpu::Stop& stop) const {
  const Line line = Disassemble(stop.address);
  std::string instruction = line.valid ? line.text : std::string("no instruction");
  // The end of a test program reads as it was written: JMPR cc_UC, $.
  const std::size_t target = instruction.rfind(", ");
  if (stop.reason == cpu::StopReason::kJumpToSelf && target != std::string::npos &&
      (instruction.rfind("JMPR ", 0) == 0 || instruction.rfind("JMPA ", 0) == 0)) {
    instruction = instruction.substr(0, target) + ", $";
  }
  std::string text = "program stopped at " + DescribeAddress(stop.address) + " (" + instruction + ") after " +
                     std::to_string(cpu_->Instructions()) + " instructions, " +
                     std::to_string(simulator_.Clock()) + " cycles";
  text += ": ";
  switch (stop.reason) {
    case cpu::StopReason::kPowerDown: text += "power down (PWRDN)"; break;
    case cpu::StopReason::kIdleForever: text += "idle (IDLE) with no interrupt that could wake it"; break;
    case cpu::StopReason::kJumpToSelf: text += "a jump to itself with interrupts disabled"; break;
    case cpu::StopReason::kBreakpoint: text += "breakpoint"; break;
    case cpu::StopReason::kWatchpoint: text += "data breakpoint"; break;
    case cpu::StopReason::kHostStop: text += "stopped by a plug-in or the user"; break;
    case cpu::StopReason::kWatchdogReset: text += "the watchdog ran out and reset the chip"; break;
    case cpu::StopReason::kSoftwareReset: text += "software reset (SRST)"; break;
    case cpu::StopReason::kFault: text += "a trap whose vector holds no code"; break;
    case cpu::StopReason::kAccessViolation: text += "access violation"; break;
    case cpu::StopReason::kNone: text += "running"; break;
  }
  // The core's own words add what only it knows: the trap, the address.
  const bool details = stop.reason == cpu::StopReason::kFault || stop.reason == cpu::StopReason::kAccessViolation;
  if (details && !stop.message.empty()) text += " (" + stop.message + ")";
  return text;
}

}  // namespace agsi::host::program
