// The host's timer queue with few and with many timers armed: arming and
// stopping a timer, and one timer's expiry, should cost the same with 3
// armed timers as with 300.
#include <benchmark/benchmark.h>

#include <memory>

#include "simulator.h"

namespace {

using agsi::host::Simulator;

void Expired() {}

// A simulator with `others` timers armed far in the future and one more,
// the measured one, returned by handle.
std::unique_ptr<Simulator> SimulatorWithTimers(int others, uintptr_t& measured) {
  auto sim = std::make_unique<Simulator>();
  for (int i = 0; i < others; ++i) sim->SetTimer(sim->CreateTimer(Expired), 1'000'000'000u + static_cast<uint32_t>(i));
  measured = sim->CreateTimer(Expired);
  return sim;
}

void ArmAndStop(benchmark::State& state) {
  uintptr_t timer = 0;
  const std::unique_ptr<Simulator> sim = SimulatorWithTimers(static_cast<int>(state.range(0)), timer);
  for (auto _ : state) {
    sim->SetTimer(timer, 740);
    sim->SetTimer(timer, kAgsiStopTimer);
  }
}

void ArmAndExpire(benchmark::State& state) {
  uintptr_t timer = 0;
  const std::unique_ptr<Simulator> sim = SimulatorWithTimers(static_cast<int>(state.range(0)), timer);
  for (auto _ : state) {
    sim->SetTimer(timer, 2);
    sim->Advance(2);
  }
}

BENCHMARK(ArmAndStop)->ArgName("armed")->Arg(3)->Arg(300);
BENCHMARK(ArmAndExpire)->ArgName("armed")->Arg(3)->Arg(300);

}  // namespace

BENCHMARK_MAIN();
