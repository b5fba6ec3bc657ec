// The simulator's life (its memory, the built-in chip registers, the
// process's active simulator) and the requests plug-ins make of the host.
#include "simulator.h"

#include <cstdlib>
#include <utility>

#include "hex_text.h"

namespace agsi::host {

namespace {

// The memory space comes zeroed from the system, page by page as the
// program touches it, instead of being written out in full per simulator.
uint8_t* ZeroedMemory() {
  auto* memory = static_cast<uint8_t*>(std::calloc(kMemorySize, 1));
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

AccessViolation::AccessViolation(uint32_t address, bool write)
    : std::runtime_error("access violation: program " + std::string(write ? "write to " : "read of ") +
                         HexText(address, 6) + (write ? " (not mapped for writing)" : " (not mapped for reading)")),
      address_(address),
      write_(write) {}

Simulator::Simulator() : memory_(ZeroedMemory(), std::free), sfrIndex_(0x10000, 0) {
  // The registers that our chip has whether or not a plug-in declares them.
  const std::pair<const char*, uint32_t> builtIn[] = {
      {"P2", kP2}, {"DP2", kDP2}, {"P8", kP8}, {"DP8", kDP8}, {"ADDRSEL3", kADDRSEL3}, {"BUSCON3", kBUSCON3}};
  for (const auto& [name, address] : builtIn) {
    sfrs_.push_back(ChipRegister{name, address, 0, {}, {}});
    sfrIndex_[address] = static_cast<uint32_t>(sfrs_.size());
  }
  previous_ = active_;
  active_ = this;
  activeMemory_ = memory_.get();
}

Simulator::~Simulator() {
  active_ = previous_;
  activeMemory_ = previous_ != nullptr ? previous_->memory_.get() : nullptr;
}

Simulator* Simulator::active_ = nullptr;
uint8_t* Simulator::activeMemory_ = nullptr;

uint32_t Simulator::RequestStop() {
  stopRequested_ = true;
  return 1;
}
uint32_t Simulator::RequestReset() {
  resetRequested_ = true;
  return 1;
}
uint32_t Simulator::RequestUpdate() {
  updateRequested_ = true;
  return 1;
}
bool Simulator::TakeStopRequest() { return std::exchange(stopRequested_, false); }
bool Simulator::TakeResetRequest() { return std::exchange(resetRequested_, false); }
bool Simulator::TakeUpdateRequest() { return std::exchange(updateRequested_, false); }

}  // namespace agsi::host
