#include "firmware_report.h"

#include "run_report.h"

#include <QWidget>

#include <array>
#include <memory>
#include <cstdio>
#include <ostream>

#include "firmware_run.h"
#include "simulator.h"
#include "window_access.h"

namespace agsi::host::program {
namespace {

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

// The registers that --trace-cpu compares before and after an instruction.
constexpr std::array<std::string_view, 26> kTracedRegisters = {
    "R0",  "R1",  "R2",  "R3",  "R4", "R5", "R6", "R7",   "R8",   "R9",   "R10",  "R11", "R12",
    "R13", "R14", "R15", "PSW", "SP", "CP", "CSP", "DPP0", "DPP1", "DPP2", "DPP3", "MDH", "MDL"};

using RegisterSnapshot = std::array<std::uint16_t, kTracedRegisters.size()>;

RegisterSnapshot TakeSnapshot(const cpu::Cpu& processor) {
  RegisterSnapshot snapshot{};
  for (std::size_t i = 0; i < kTracedRegisters.size(); ++i) {
    snapshot[i] = processor.ReadRegister(kTracedRegisters[i]).value_or(0);
  }
  return snapshot;
}

// One instruction's line, held until the next instruction begins: only
// then are the registers it changed known.
struct PendingLine {
  bool held = false;
  std::string text;
  RegisterSnapshot before{};
};

}  // namespace

std::string DescribeFirmware(Firmware& firmware) {
  const cpu::Cpu& processor = firmware.Cpu();
  std::string text;
  if (firmware.Ended()) {
    text += firmware.DescribeStop(*firmware.Ended()) + "\n";
  } else {
    const std::uint32_t pc = processor.ProgramCounter();
    const Firmware::Line line = firmware.Disassemble(pc);
    text += "program running at " + firmware.DescribeAddress(pc) + " (" + (line.valid ? line.text : "no instruction") +
            ") after " + std::to_string(processor.Instructions()) + " instructions, " +
            std::to_string(firmware.Sim().Clock()) + " cycles\n";
  }
  text += "Registers\n";
  std::size_t column = 0;
  for (const std::string_view name : kReportedRegisters) {
    if (column == 0) text += " ";
    std::string cell = " " + std::string(name) + "=" + Hex4(processor.ReadRegister(name).value_or(0));
    cell.resize(11, ' ');
    text += cell;
    if (++column == 8) {
      text += "\n";
      column = 0;
    }
  }
  if (column != 0) text += "\n";
  const std::string_view console = processor.Console();
  if (!console.empty()) {
    text += "Console (ASC0)\n";
    std::size_t start = 0;
    while (start < console.size()) {
      const std::size_t end = std::min(console.find('\n', start), console.size());
      text += "  " + Latin1ToTerminal(console.substr(start, end - start)) + "\n";
      start = end + 1;
    }
  }
  return text;
}

std::vector<std::string> DisplayRows(Simulator& simulator, bool openClosed) {
  std::vector<std::string> rows;
  VisitWindows(simulator, openClosed, [&rows](QWidget* window) {
    if (!rows.empty()) return;
    for (QWidget* control : NumberedControls(window)) {
      if (IsTextDisplay(control) && IsShown(control)) {
        rows = ControlRows(control);
        return;
      }
    }
  });
  return rows;
}

RunSummary SummarizeRun(Simulator& simulator, Firmware* firmware, std::string reason, std::string message,
                        bool openClosed) {
  RunSummary summary;
  summary.stopReason = std::move(reason);
  summary.stopMessage = std::move(message);
  summary.cycles = simulator.Clock();
  for (const VirtualRegister& vtr : simulator.Vtrs()) summary.vtrs.emplace_back(vtr.name, vtr.value);
  summary.lcdRows = DisplayRows(simulator, openClosed);
  if (firmware == nullptr) return summary;
  const cpu::Cpu& processor = firmware->Cpu();
  if (const auto& ended = firmware->Ended()) {
    summary.stopReason = StopReasonWord(ended->reason);
    summary.stopAddress = ended->address;
    summary.stopMessage = firmware->DescribeStop(*ended);
  } else {
    summary.stopAddress = processor.ProgramCounter();
  }
  summary.instructions = processor.Instructions();
  for (const std::string_view name : kReportedRegisters) {
    summary.cpu.emplace_back(std::string(name), processor.ReadRegister(name).value_or(0));
  }
  summary.console = std::string(processor.Console());
  return summary;
}

void TraceInstructions(Firmware& firmware, std::ostream& out) {
  auto pending = std::make_shared<PendingLine>();
  cpu::Cpu& processor = firmware.Cpu();
  auto flush = [pending, &processor, &out] {
    if (!pending->held) return;
    const RegisterSnapshot after = TakeSnapshot(processor);
    std::string changes;
    for (std::size_t i = 0; i < kTracedRegisters.size(); ++i) {
      if (after[i] != pending->before[i]) changes += " " + std::string(kTracedRegisters[i]) + "=" + Hex4(after[i]);
    }
    out << pending->text;
    if (!changes.empty()) out << "  ;" << changes;
    out << '\n';
    pending->held = false;
  };
  firmware.SetRunObserver(flush);
  firmware.AddTraceListener([pending, flush, &firmware, &processor](const cpu::TraceRecord& record) {
    flush();
    char head[48];
    std::snprintf(head, sizeof head, "%12llu  %s  ", static_cast<unsigned long long>(record.cycle),
                  FormatCodeAddress(record.address).c_str());
    std::string bytes;
    for (const std::uint8_t byte : record.bytes) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", byte);
      bytes += hex;
    }
    bytes.resize(12, ' ');
    const std::string name = firmware.Symbols().Describe(record.address);
    pending->text = std::string(head) + bytes + " " + std::string(record.text) + (name.empty() ? "" : "  <" + name + ">");
    pending->before = TakeSnapshot(processor);
    pending->held = true;
  });
}

}  // namespace agsi::host::program
