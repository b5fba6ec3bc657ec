// The processor's life: attaching to the host, reset, loading code, and the
// small parts of the interface (state queries, breakpoints, watchpoints,
// the trace and console sinks). Registers by name are in
// registers_by_name.cpp, decoding in decode_cache.cpp, the run loop in
// run_loop.cpp.
#include <algorithm>
#include <cctype>

#include "cpu_state.h"
#include "hex_text.h"

namespace agsi::cpu {

Cpu::State::State(host::Simulator& simulator)
    : sim(simulator), memory(simulator.Memory()), cache(1u << (24 - kCachePageBits)), loadedWords(host::kMemorySize / 2) {
  interruptSources = ChipInterruptSources();
}


void Cpu::State::ResetRegisters(peripherals::ResetSource source) {
  for (const isa::ChipRegister& reg : isa::ChipRegisters()) {
    if (wordKinds[(reg.address - kInternalFirst) / 2] != WordKind::kHost) Poke16(reg.address, reg.resetValue);
  }
  const auto reset = [](std::string_view name) { return isa::FindChipRegister(name)->resetValue; };
  for (std::size_t i = 0; i < dpp.size(); ++i) dpp[i] = reset(std::string("DPP") + static_cast<char>('0' + i));
  cp = reset("CP");
  sp = reset("SP");
  stkov = reset("STKOV");
  stkun = reset("STKUN");
  // SYSCON's configured bits come from the bus pins at reset; we reset to
  // 0000h: segmentation enabled (SGTDIS = 0), no bus configuration.
  psw = ip = csp = mdh = mdl = mdc = syscon = 0;
  sequenceCount = 0;
  extRegisters = extPage = extSegment = false;
  sleeping = false;
  poweredDown = false;
  watchdogExpired = false;
  periph.Reset(PeripheralClock(), source);
  serviceDepth = 0;
  instructions = 0;
  pendingTraps = 0;
  postIncrementRegister = -1;
  skipBreakpointAt = false;
  recheck = true;
}

Cpu::Cpu(host::Simulator& simulator) : state_(std::make_unique<State>(simulator)) {
  State& s = *state_;
  // Internal RAM and the SFR areas are always there for scripts and plug-ins too.
  simulator.ExecuteCommand("map 0xF000, 0xFFFF read|write");
  s.ClassifyInternalWords();
  s.ResetRegisters();
  simulator.SetCpuLink(state_.get());
}

Cpu::~Cpu() {
  if (state_->sim.Link() == state_.get()) state_->sim.SetCpuLink(nullptr);
}

void Cpu::Reset() {
  state_->ClassifyInternalWords();
  state_->ResetRegisters();
}

void Cpu::LoadCode(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  if (bytes.empty()) return;
  if (address >= host::kMemorySize || bytes.size() > host::kMemorySize - address) {
    throw std::out_of_range("code at " + HexText(address, 6) + " (" + std::to_string(bytes.size()) +
                            " bytes) lies beyond the 24-bit address space");
  }
  s.sim.WriteMemory(address, static_cast<std::uint32_t>(bytes.size()), bytes.data());
  const std::uint32_t last = address + static_cast<std::uint32_t>(bytes.size()) - 1;
  s.sim.ExecuteCommand("map " + HexText(address, 6) + ", " + HexText(last, 6) + " read");
  for (std::uint32_t word = address / 2; word <= last / 2; ++word) s.loadedWords[word] = true;
  // The cache checks each instruction's bytes before it runs; nothing to drop.
}

std::uint32_t Cpu::ProgramCounter() const { return state_->ProgramCounter(); }
bool Cpu::InInterrupt() const { return state_->InInterrupt(); }
bool Cpu::Sleeping() const { return state_->sleeping; }
std::uint64_t Cpu::Instructions() const { return state_->instructions; }
std::string_view Cpu::Console() const { return state_->console; }
void Cpu::SetConsoleSink(std::function<void(char)> sink) { state_->consoleSink = std::move(sink); }
void Cpu::SetTrace(std::function<void(const TraceRecord&)> sink) { state_->traceSink = std::move(sink); }

void Cpu::SetWatchpoint(std::uint32_t address, Access kinds, bool on) {
  State& s = *state_;
  const std::uint32_t word = address & ~1u;
  auto& bits = s.watchpoints[word];
  bits = on ? static_cast<std::uint8_t>(bits | static_cast<std::uint8_t>(kinds))
            : static_cast<std::uint8_t>(bits & ~static_cast<std::uint8_t>(kinds));
  if (bits == 0) s.watchpoints.erase(word);
}

void Cpu::SetBreakpoint(std::uint32_t address, bool on) {
  const std::uint32_t even = address & ~1u & kCodeMask;
  state_->PageOf(even)[(even & ((1u << kCachePageBits) - 1)) >> 1].breakpoint = on;
}

}  // namespace agsi::cpu
