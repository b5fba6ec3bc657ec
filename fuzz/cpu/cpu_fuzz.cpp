// The processor core under fuzz: random bytes run as code, with random
// values in the chip's registers (PSW, SP, CP, DPPs, SYSCON, the xxIC
// registers with their request flags: random interrupts) and external RAM
// mapped or not. Whatever the bytes, a run ends within its budget, never
// throws, and ends either at its budget or with a reported stop; every
// fault on the way is a trap (the core keeps running) or such a stop.
//
// Input: a header of register settings, then the code, loaded at 0.
//   byte 0: how many settings (0-31); each: register index (into the
//   chip's register table), value (word); then one byte of options
//   (bit 0: map external RAM 01'0000h-01'FFFFh; bit 1: disable the
//   watchdog); the rest is the program.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "assembler_interface.h"
#include "cpu.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "simulator.h"

namespace {

using agsi::cpu::StopReason;

constexpr std::uint64_t kCycleBudget = 20'000;
constexpr std::uint64_t kInstructionBudget = 5'000;
constexpr std::size_t kMaxCode = 4096;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  agsi::fuzz::FuzzInput input(data, size);
  agsi::host::Simulator sim;
  agsi::cpu::Cpu cpu(sim);

  const auto registers = isa::ChipRegisters();
  const int settings = input.Byte() % 32;
  struct Setting {
    std::string_view name;
    std::uint16_t value;
  };
  Setting chosen[32];
  for (int i = 0; i < settings; ++i) {
    const isa::ChipRegister& reg = registers[input.Byte() % registers.size()];
    chosen[i] = {reg.name, input.Word()};
  }
  const std::uint8_t options = input.Byte();
  if ((options & 1) != 0) sim.ExecuteCommand("MAP 0x010000, 0x01FFFF read|write");

  const std::size_t consumed = static_cast<std::size_t>(1 + 3 * settings + 1);
  const std::size_t codeSize = size > consumed ? std::min(size - consumed, kMaxCode) : 0;
  if (codeSize > 0) cpu.LoadCode(0, std::span<const std::uint8_t>(data + consumed, codeSize));
  cpu.Reset();
  for (int i = 0; i < settings; ++i) {
    FUZZ_CHECK(cpu.WriteRegister(chosen[i].name, chosen[i].value), "register %s refused", std::string(chosen[i].name).c_str());
  }

  // Run in a few slices, as the host does between its own events.
  std::uint64_t instructions = 0;
  for (int slice = 0; slice < 4; ++slice) {
    const std::uint64_t clockBefore = sim.Clock();
    const std::uint64_t before = cpu.Instructions();
    const agsi::cpu::Stop stop = cpu.Run(clockBefore + kCycleBudget / 4, kInstructionBudget / 4);
    const std::uint64_t ran = cpu.Instructions() >= before ? cpu.Instructions() - before : 0;
    instructions += ran;
    FUZZ_CHECK(ran <= kInstructionBudget / 4, "%llu instructions in a slice of %llu", static_cast<unsigned long long>(ran),
               static_cast<unsigned long long>(kInstructionBudget / 4));
    FUZZ_CHECK(cpu.ProgramCounter() <= 0xFFFFFF, "program counter beyond 24 bits");
    if (stop.reason == StopReason::kNone) {
      FUZZ_CHECK(sim.Clock() >= clockBefore + kCycleBudget / 4 || ran == kInstructionBudget / 4,
                 "a run ended early without a stop");
    } else {
      FUZZ_CHECK(!stop.message.empty(), "stop %d without a message", static_cast<int>(stop.reason));
      FUZZ_CHECK(stop.reason != StopReason::kBreakpoint && stop.reason != StopReason::kWatchpoint,
                 "a debugging stop nobody asked for");
      break;
    }
  }
  (void)instructions;
  return 0;
}
