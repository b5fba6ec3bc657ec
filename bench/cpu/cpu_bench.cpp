// The processor core running assembled firmware, each case beside its floor
// in the same run:
//   ComputeLoop      register ALU instructions and branches (compute_loop.asm;
//                    goal >= 100 M simulated instructions per second, ten
//                    times a 20 MHz chip in real time), against a plain switch
//                    over the same bytes that does only the loop's register
//                    arithmetic, with no flags, no clock and no host;
//   LcdBusyPoll      a driver polling Glyphpane's busy flag through the
//                    plug-in's watch (goal >= 40 M instructions per second),
//                    against the same loop with no plug-in;
//   ScannerFirmware  the calculator with both plug-ins, T3's interrupt
//                    multiplexing the digits (goal >= 20 times real time),
//                    against the same firmware with no plug-in.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "agsi.h"
#include "cpu.h"
#include "intel_hex.h"
#include "simulator.h"

namespace {

constexpr std::uint64_t kCyclesPerIteration = 1'000'000;

// A HEX file by its path, or by its name among the bench's own programs; an
// empty image when it cannot be read or holds a fault.
agsi::intel_hex::Image LoadImage(const std::string& name) {
  std::ifstream file(name.find('/') == std::string::npos ? std::string(CPU_BENCH_PROGRAMS) + "/" + name : name);
  std::stringstream text;
  text << file.rdbuf();
  agsi::intel_hex::ReadResult result = agsi::intel_hex::Read(text.str());
  if (!result.errors.empty()) return {};
  return std::move(result.image);
}

void RunProgram(benchmark::State& state, agsi::host::Simulator& simulator, const char* program) {
  agsi::cpu::Cpu cpu(simulator);
  const agsi::intel_hex::Image image = LoadImage(program);
  if (image.chunks.empty()) {
    state.SkipWithError("program not found");
    return;
  }
  for (const auto& chunk : image.chunks) cpu.LoadCode(chunk.address, chunk.bytes);
  cpu.Reset();
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    const std::uint64_t before = cpu.Instructions();
    const agsi::cpu::Stop stop = cpu.Run(simulator.Clock() + kCyclesPerIteration);
    if (stop.reason != agsi::cpu::StopReason::kNone) {
      state.SkipWithError(stop.message.c_str());
      break;
    }
    instructions += cpu.Instructions() - before;
  }
  state.counters["ips"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

void ComputeLoop(benchmark::State& state) {
  agsi::host::Simulator simulator;
  RunProgram(state, simulator, "compute_loop.hex");
}
BENCHMARK(ComputeLoop)->Unit(benchmark::kMillisecond);

// ---- busy-polling the LCD module ------------------------------------------
//
// lcd_busy_poll.asm polls Glyphpane's status through the plug-in's own read
// watch and writes a character whenever the module is idle (goal: >= 40 M
// instructions per second). The plug-ins are loaded once per process into
// one simulator (a plug-in library stays loaded and serves one host), reset
// before each case.
agsi::host::Simulator& PluginSimulator() {
  static agsi::host::Simulator* simulator = [] {
    auto* s = new agsi::host::Simulator;
    s->Load(GLYPHPANE_PATH);
    s->Load(KEYLAMP_PATH);
    return s;
  }();
  simulator->ResetAll();
  return *simulator;
}

void LcdBusyPoll(benchmark::State& state) {
  RunProgram(state, PluginSimulator(), "lcd_busy_poll.hex");
}
BENCHMARK(LcdBusyPoll)->Unit(benchmark::kMillisecond);

// Floor: the same program on the core alone, the module's window plain
// memory whose status byte reads 0 (never busy). Every instruction, every
// bus access and the loop's path are the same; what LcdBusyPoll costs above
// it is the plug-in's watches and the module's timing.
void LcdBusyPollWithoutPluginFloor(benchmark::State& state) {
  agsi::host::Simulator simulator;
  simulator.ExecuteCommand("MAP 0x040000, 0x040FFF read|write");
  RunProgram(state, simulator, "lcd_busy_poll.hex");
}
BENCHMARK(LcdBusyPollWithoutPluginFloor)->Unit(benchmark::kMillisecond);

// ---- the calculator firmware -----------------------------------------------
//
// The assembled calculator (examples/firmware/calculator.asm) with both
// plug-ins: T3's interrupt multiplexes the six digits through Keylamp and
// scans its keys, the main program drives Glyphpane (goal: >= 20 times a
// 20 MHz chip in real time).
constexpr double kChipHz = 20e6;

void RunFirmware(benchmark::State& state, agsi::host::Simulator& simulator) {
  const agsi::intel_hex::Image image = LoadImage(CALCULATOR_HEX);
  if (image.chunks.empty()) {
    state.SkipWithError("the calculator firmware could not be read");
    return;
  }
  agsi::cpu::Cpu cpu(simulator);
  for (const auto& chunk : image.chunks) cpu.LoadCode(chunk.address, chunk.bytes);
  cpu.Reset();
  std::uint64_t instructions = 0;
  std::uint64_t cycles = 0;
  for (auto _ : state) {
    const std::uint64_t before = cpu.Instructions();
    const std::uint64_t start = simulator.Clock();
    const agsi::cpu::Stop stop = cpu.Run(start + kCyclesPerIteration);
    if (stop.reason != agsi::cpu::StopReason::kNone) {
      state.SkipWithError(stop.message.c_str());
      break;
    }
    instructions += cpu.Instructions() - before;
    cycles += simulator.Clock() - start;
  }
  state.counters["ips"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(cycles) / kChipHz, benchmark::Counter::kIsRate);
}

void ScannerFirmware(benchmark::State& state) { RunFirmware(state, PluginSimulator()); }
BENCHMARK(ScannerFirmware)->Unit(benchmark::kMillisecond);

// Floor: the same firmware on the core alone, the LCD's window plain memory
// that never reads busy and no panel on the port: the same start-up, the
// same T3 interrupt and digit multiplexing, without a plug-in's callback.
void ScannerFirmwareWithoutPluginsFloor(benchmark::State& state) {
  agsi::host::Simulator simulator;
  simulator.ExecuteCommand("MAP 0x040000, 0x040FFF read|write");
  RunFirmware(state, simulator);
}
BENCHMARK(ScannerFirmwareWithoutPluginsFloor)->Unit(benchmark::kMillisecond);

// Floor: the loop's bytes dispatched by their first byte in a switch, each
// case doing its arithmetic on a register array (no flags beyond the one
// the branch needs, no memory model, no clock).
void ComputeLoopSwitchFloor(benchmark::State& state) {
  const agsi::intel_hex::Image image = LoadImage("compute_loop.hex");
  if (image.chunks.empty()) {
    state.SkipWithError("compute_loop.hex not found");
    return;
  }
  const std::vector<std::uint8_t>& code = image.chunks.front().bytes;
  std::array<std::uint16_t, 16> r{};
  std::uint64_t instructions = 0;
  std::size_t pc = 0;
  bool zero = false;
  for (auto _ : state) {
    for (std::uint64_t n = 0; n < kCyclesPerIteration / 2; ++n) {
      const std::uint8_t op = code[pc];
      const std::uint8_t b1 = code[pc + 1];
      const unsigned hi = b1 >> 4, lo = b1 & 0xF;
      std::size_t length = 2;
      switch (op) {
        case 0xA5: length = 4; break;  // DISWDT
        case 0xE0: r[lo] = static_cast<std::uint16_t>(hi); break;
        case 0xE6: r[b1 & 0xF] = static_cast<std::uint16_t>(code[pc + 2] | (code[pc + 3] << 8)); length = 4; break;
        case 0x00: r[hi] = static_cast<std::uint16_t>(r[hi] + r[lo]); break;
        case 0x50: r[hi] ^= r[lo]; break;
        case 0x28: r[hi] = static_cast<std::uint16_t>(r[hi] - (lo & 7)); break;
        case 0x60: r[hi] &= r[lo]; break;
        case 0x70: r[hi] |= r[lo]; break;
        case 0x40: zero = r[hi] == r[lo]; break;
        case 0x18: r[hi] = static_cast<std::uint16_t>(r[hi] + (lo & 7)); break;
        case 0x5C: r[lo] = static_cast<std::uint16_t>(r[lo] << hi); break;
        default:
          if ((op & 0x0F) == 0x0D) {
            const bool taken = (op >> 4) == 0 || ((op >> 4) == 3 && !zero);
            if (taken) pc = pc + 2 + static_cast<std::size_t>(2 * static_cast<std::int8_t>(b1));
            length = taken ? 0 : 2;
          }
          break;
      }
      pc += length;
      ++instructions;
    }
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["ips"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(ComputeLoopSwitchFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
