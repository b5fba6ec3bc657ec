// Chip registers: those the chip has and those plug-ins declare, found by
// address through a table; their watches; and the pins of port 2, which read
// back what drives them.
#include <string>

#include "hex_text.h"
#include "register_watches.h"
#include "simulator.h"

namespace agsi::host {

ChipRegister* Simulator::SfrAt(uint32_t address) {
  if (address >= sfrIndex_.size() || sfrIndex_[address] == 0) return nullptr;
  return &sfrs_[sfrIndex_[address] - 1];
}

std::optional<uint32_t> Simulator::FindSfr(std::string_view name) const {
  for (const ChipRegister& sfr : sfrs_) {
    if (sfr.name == name) return sfr.address;
  }
  return std::nullopt;
}

uint32_t Simulator::DefineSfr(const char* name, uint32_t address, uint32_t typeCode) {
  if (Refused(Service::kDefineSfr) || name == nullptr || address > 0xFFFF) return 0;
  if (Tracing()) {
    Trace(TraceKind::kService, std::string("AgsiDefineSFR(\"") + name + "\", " + HexText(address, 4) + ", " +
                                   std::to_string(typeCode) + ")");
  }
  if (ChipRegister* existing = SfrAt(address)) {
    // Declaring a register the chip already has names it; a second name for
    // one address is refused.
    return existing->name == name ? 1 : 0;
  }
  if (FindSfr(name)) return 0;
  sfrs_.push_back(ChipRegister{name, address, 0, {}, {}});
  sfrIndex_[address] = static_cast<uint32_t>(sfrs_.size());
  return 1;
}

uint32_t Simulator::SetWatchOnSfr(uint32_t address, AgsiCallback cb, uint32_t kind) {
  ChipRegister* sfr = SfrAt(address);
  if (!WatchAccepted(Service::kSetWatchOnSfr, sfr != nullptr, cb, kind)) return 0;
  AddRegisterWatch(*sfr, cb, kind);
  if (Tracing()) TraceWatch("AgsiSetWatchOnSFR", HexText(address, 4), kind);
  return 1;
}

void Simulator::WriteSfr(uint32_t address, uint16_t value) {
  ChipRegister* sfr = SfrAt(address);
  if (sfr == nullptr) throw UsageError("no chip register at " + HexText(address, 4));
  sfr->value = value;
  if (changes_) changes_(Change{Change::Kind::kSfr, address, value});
  if (Tracing()) Trace(TraceKind::kRegister, "write " + sfr->name + " = " + HexText(value, 4));
  RunRegisterWatches(sfrs_, static_cast<std::size_t>(sfr - sfrs_.data()), true);
}

void Simulator::ResetChipRegisters() {
  constexpr uint16_t kResetValue = 0;
  for (ChipRegister& sfr : sfrs_) {
    if (sfr.value == kResetValue) continue;
    sfr.value = kResetValue;
    if (changes_) changes_(Change{Change::Kind::kSfr, sfr.address, kResetValue});
    if (Tracing()) Trace(TraceKind::kRegister, "reset " + sfr.name + " = " + HexText(kResetValue, 4));
  }
}

uint16_t Simulator::PortPins(uint32_t address, uint16_t latch) {
  if (address != kP2) return latch;
  // Output pins read back the latch; input pins read PORT2 where a plug-in
  // models what drives them, else the pull-ups.
  const uint16_t direction = SfrAt(kDP2)->value;
  const uint32_t inputs = port2_ != 0 ? VtrAt(port2_)->value : 0xFFFF;
  return static_cast<uint16_t>((latch & direction) | (inputs & ~direction & 0xFFFFu));
}

uint16_t Simulator::ReadSfr(uint32_t address) {
  ChipRegister* sfr = SfrAt(address);
  if (sfr == nullptr) throw UsageError("no chip register at " + HexText(address, 4));
  const std::size_t index = static_cast<std::size_t>(sfr - sfrs_.data());
  sfrReadOverride_.reset();
  RunRegisterWatches(sfrs_, index, false);
  const uint16_t value =
      sfrReadOverride_ ? static_cast<uint16_t>(*sfrReadOverride_) : PortPins(address, sfrs_[index].value);
  sfrReadOverride_.reset();
  if (Tracing()) Trace(TraceKind::kRegister, "read  " + sfrs_[index].name + " = " + HexText(value, 4));
  return value;
}

uint32_t Simulator::ReadSfrForPlugin(uint32_t address, uint32_t* value, uint32_t* second, uint32_t mask) {
  const ChipRegister* sfr = SfrAt(address);
  const uint32_t raw = sfr != nullptr ? sfr->value : 0;
  if (value != nullptr) *value = raw & mask;
  if (second != nullptr) *second = raw;
  return sfr != nullptr ? 1 : 0;
}

uint32_t Simulator::WriteSfrForPlugin(uint32_t address, uint32_t value, uint32_t mask) {
  ChipRegister* sfr = SfrAt(address);
  if (sfr == nullptr) return 0;
  sfr->value = static_cast<uint16_t>((sfr->value & ~mask) | (value & mask));
  if (changes_) changes_(Change{Change::Kind::kSfr, address, sfr->value});
  return 1;
}

uint32_t Simulator::SetSfrReadValue(uint32_t value) {
  sfrReadOverride_ = value & 0xFFFF;
  return 1;
}

}  // namespace agsi::host
