// The host's bus path, each figure beside its floor:
//   ReadWithEmptyWatch  a program read of a mapped byte that one empty watch
//                       observes, through the Simulator;
//   FlatTableFloor      the least such a read can cost: one attribute byte
//                       per address, an indirect call, the byte;
//   ReadWith256Watches  ReadWithEmptyWatch with 256 more memory watches and
//                       64 more map ranges elsewhere: it must not grow.
// And the busy-polling loop of a firmware driver against Glyphpane (poll the
// status until idle, then send an instruction that keeps it busy for 740
// cycles), once in C++ (CxxBusyPoll) and once as a Lua stimulus script in
// agsi-host's runner (LuaBusyPoll), in bus accesses per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "script_runner.h"
#include "simulator.h"

namespace {

using agsi::host::Simulator;
using agsi::host::program::kBusAccessCycles;
using agsi::host::program::ScriptRunner;

// ---- one read with an empty watch, and its floor ---------------------------

constexpr uint32_t kWatched = 0x50000;
void EmptyWatch() {}

std::unique_ptr<Simulator> SimulatorWithEmptyWatch(int moreWatches) {
  auto sim = std::make_unique<Simulator>();
  sim->ExecuteCommand("MAP 0x50000, 0x5FFFF read write");
  sim->SetWatchOnMemory(kWatched, kWatched, EmptyWatch, kAgsiReadAccess);
  // Elsewhere: watches of both kinds on other bytes, and more map ranges.
  for (int i = 0; i < moreWatches; ++i) {
    const uint32_t address = 0x60000 + 4 * static_cast<uint32_t>(i);
    sim->SetWatchOnMemory(address, address + 1, EmptyWatch, static_cast<uint32_t>(i & 1));
  }
  for (int i = 0; i < moreWatches / 4; ++i) {
    const uint32_t first = 0x100000 + 0x1000 * static_cast<uint32_t>(i);
    sim->ExecuteCommand("MAP " + std::to_string(first) + ", " + std::to_string(first + 0x7FF) + " read");
  }
  return sim;
}

void ReadWatched(benchmark::State& state, int moreWatches) {
  const std::unique_ptr<Simulator> sim = SimulatorWithEmptyWatch(moreWatches);
  for (auto _ : state) benchmark::DoNotOptimize(sim->Read8(kWatched));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void ReadWithEmptyWatch(benchmark::State& state) { ReadWatched(state, 0); }
void ReadWith256Watches(benchmark::State& state) { ReadWatched(state, 256); }

// The floor: a flat table with one attribute byte per address, checked and
// followed by an indirect call to the watch, then the byte itself.
struct FlatBus {
  static constexpr uint8_t kReadable = 1;
  static constexpr uint8_t kReadWatched = 2;
  std::vector<uint8_t> attributes = std::vector<uint8_t>(agsi::host::kMemorySize, 0);
  std::vector<uint8_t> memory = std::vector<uint8_t>(agsi::host::kMemorySize, 0);
  AgsiCallback watch = EmptyWatch;
};

[[gnu::noinline]] uint8_t FloorRead(FlatBus& bus, uint32_t address) {
  if (address >= agsi::host::kMemorySize) throw std::out_of_range("address");
  const uint8_t attributes = bus.attributes[address];
  if ((attributes & FlatBus::kReadable) == 0) throw std::out_of_range("not mapped");
  if ((attributes & FlatBus::kReadWatched) != 0) bus.watch();
  return bus.memory[address];
}

void FlatTableFloor(benchmark::State& state) {
  FlatBus bus;
  bus.attributes[kWatched] = FlatBus::kReadable | FlatBus::kReadWatched;
  benchmark::DoNotOptimize(bus.watch);  // the call stays indirect
  for (auto _ : state) benchmark::DoNotOptimize(FloorRead(bus, kWatched));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(ReadWithEmptyWatch);
BENCHMARK(FlatTableFloor);
BENCHMARK(ReadWith256Watches);

// ---- busy-polling Glyphpane ----------------------------------------------

constexpr uint32_t kInstruction = 0x40000;
constexpr uint32_t kStatus = 0x40002;
constexpr uint8_t kBusy = 0x80;
constexpr uint8_t kCursorRight = 0x14;
constexpr int kAccessesPerRun = 2'000'000;
constexpr uint64_t kPowerOnCycles = 400'000;

// Glyphpane loaded once per process (a plug-in stays loaded), reset and
// brought to its ready state as a driver does.
Simulator& ReadyLcd() {
  static Simulator* simulator = [] {
    auto* s = new Simulator;
    s->Load(GLYPHPANE_PATH);
    return s;
  }();
  simulator->ResetAll();
  simulator->WriteSfr(agsi::host::kADDRSEL3, 0x0400);
  simulator->WriteSfr(agsi::host::kBUSCON3, 0x0600);
  simulator->Advance(kPowerOnCycles);
  for (const uint8_t code : {uint8_t{0x38}, uint8_t{0x0C}}) {
    while (simulator->Read8(kStatus) & kBusy) simulator->Advance(kBusAccessCycles);
    simulator->Write8(kInstruction, code);
  }
  return *simulator;
}

// The poll loop as a stimulus script; `prelude` may bind the bus functions
// to locals, as a script's hot loop would.
std::string WritePollScript(const char* name, const char* prelude, const char* read, const char* write) {
  const std::string path = "/tmp/agsi-host-bench-" + std::to_string(getpid()) + "-" + name + ".lua";
  std::ofstream(path) << "local STATUS, INSTRUCTION, BUSY = 0x40002, 0x40000, 0x80\n"
                      << prelude << "local accesses = 0\n"
                      << "while accesses < " << kAccessesPerRun << " do\n"
                      << "  if " << read << "(STATUS) & BUSY == 0 then\n"
                      << "    " << write << "(INSTRUCTION, 0x14)\n"
                      << "    accesses = accesses + 1\n"
                      << "  end\n"
                      << "  accesses = accesses + 1\n"
                      << "end\n";
  return path;
}

void RunPollScript(benchmark::State& state, const std::string& script) {
  uint64_t accesses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Simulator& simulator = ReadyLcd();
    ScriptRunner runner(simulator, script, {});
    if (!runner.Load()) state.SkipWithError(runner.Error().c_str());
    state.ResumeTiming();
    while (runner.Run(std::chrono::milliseconds(10)) == ScriptRunner::Outcome::kPaused) {
    }
    accesses += runner.Accesses();
  }
  std::remove(script.c_str());
  state.SetItemsProcessed(static_cast<int64_t>(accesses));
}

// The loop as a script's hot loop is written: the bus functions in locals.
void LuaBusyPoll(benchmark::State& state) {
  RunPollScript(state, WritePollScript("local", "local read, write = mem.read, mem.write\n", "read", "write"));
}
BENCHMARK(LuaBusyPoll)->Unit(benchmark::kMillisecond);

// The same loop looking the functions up in the global table `mem` at every
// call, which adds the interpreter's two table look-ups to each access.
void LuaBusyPollGlobalLookups(benchmark::State& state) {
  RunPollScript(state, WritePollScript("global", "", "mem.read", "mem.write"));
}
BENCHMARK(LuaBusyPollGlobalLookups)->Unit(benchmark::kMillisecond);

void CxxBusyPoll(benchmark::State& state) {
  uint64_t accesses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Simulator& simulator = ReadyLcd();
    state.ResumeTiming();
    for (int count = 0; count < kAccessesPerRun; ++count) {
      const uint8_t status = simulator.Read8(kStatus);
      simulator.Advance(kBusAccessCycles);
      if ((status & kBusy) == 0) {
        simulator.Write8(kInstruction, kCursorRight);
        simulator.Advance(kBusAccessCycles);
        ++count;
      }
    }
    accesses += kAccessesPerRun;
  }
  state.SetItemsProcessed(static_cast<int64_t>(accesses));
}
BENCHMARK(CxxBusyPoll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
