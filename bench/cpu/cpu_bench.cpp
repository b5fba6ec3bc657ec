// The processor core on a compute loop of register ALU instructions and
// branches (compute_loop.asm; goal: >= 100 M simulated instructions per
// second, ten times a 20 MHz chip in real time), beside its floor in the
// same run: a plain switch over the same bytes that does only the loop's
// register arithmetic, with no flags, no clock and no host.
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

agsi::intel_hex::Image LoadImage(const std::string& name) {
  std::ifstream file(std::string(CPU_BENCH_PROGRAMS) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return agsi::intel_hex::Read(text.str()).image;
}

void RunProgram(benchmark::State& state, agsi::host::Simulator& simulator, const char* program) {
  agsi::cpu::Cpu cpu(simulator);
  const agsi::intel_hex::Image image = LoadImage(program);
  if (image.chunks.empty()) state.SkipWithError("program not found");
  for (const auto& chunk : image.chunks) cpu.LoadCode(chunk.address, chunk.bytes);
  cpu.Reset();
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    const std::uint64_t before = cpu.Instructions();
    const agsi::cpu::Stop stop = cpu.Run(simulator.Clock() + kCyclesPerIteration);
    if (stop.reason != agsi::cpu::StopReason::kNone) state.SkipWithError(stop.message.c_str());
    instructions += cpu.Instructions() - before;
  }
  state.counters["ips"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

void ComputeLoop(benchmark::State& state) {
  agsi::host::Simulator simulator;
  RunProgram(state, simulator, "compute_loop.hex");
}
BENCHMARK(ComputeLoop)->Unit(benchmark::kMillisecond);

// A device's status word with a plug-in's read watch on it (a watch that
// only counts, as small as the plug-ins' own): every poll reaches the host.
int watchCalls = 0;
void AGSI_CDECL OnStatusRead() { ++watchCalls; }
constexpr std::uint32_t kStatus = 0x040000;

void ExternalBusyPoll(benchmark::State& state) {
  agsi::host::Simulator simulator;
  simulator.ExecuteCommand("MAP 0x040000, 0x04FFFF read|write");
  const std::uint8_t busy[2] = {0x00, 0x80};
  simulator.WriteMemory(kStatus, 2, busy);
  simulator.SetWatchOnMemory(kStatus, kStatus + 1, &OnStatusRead, kAgsiReadAccess);
  RunProgram(state, simulator, "busy_poll.hex");
  benchmark::DoNotOptimize(watchCalls);
}
BENCHMARK(ExternalBusyPoll)->Unit(benchmark::kMillisecond);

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
