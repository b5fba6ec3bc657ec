// Traps and interrupts. A trap or an accepted interrupt pushes PSW, CSP
// (while segmentation is enabled) and IP, and continues at its vector,
// 4 x its trap number in segment 0. Hardware traps set their TFR flag and
// raise the CPU level to 15; TRAP #n keeps the level; an interrupt sets
// the level to its own ILVL and clears its request flag.
//
// Interrupt arbitration (the manual's scheme): a source requests when its
// xxIC has IR and IE set; it is accepted when PSW.IEN is set and its ILVL
// is above the CPU level in PSW; among those the highest ILVL wins, then
// the highest GLVL. Level 0 never interrupts.
#include "cpu_state.h"
#include "hex_text.h"

namespace agsi::cpu {
namespace {

// The C167's interrupt sources with their trap numbers, as the chip's
// interrupt table gives them (from our reading of the user's manual).
struct SourceName {
  const char* control;
  std::uint8_t trapNumber;
};
constexpr SourceName kChipSources[] = {
    {"CC0IC", 0x10},  {"CC1IC", 0x11},  {"CC2IC", 0x12},  {"CC3IC", 0x13},  {"CC4IC", 0x14},  {"CC5IC", 0x15},
    {"CC6IC", 0x16},  {"CC7IC", 0x17},  {"CC8IC", 0x18},  {"CC9IC", 0x19},  {"CC10IC", 0x1A}, {"CC11IC", 0x1B},
    {"CC12IC", 0x1C}, {"CC13IC", 0x1D}, {"CC14IC", 0x1E}, {"CC15IC", 0x1F}, {"T0IC", 0x20},   {"T1IC", 0x21},
    {"T2IC", 0x22},   {"T3IC", 0x23},   {"T4IC", 0x24},   {"T5IC", 0x25},   {"T6IC", 0x26},   {"CRIC", 0x27},
    {"ADCIC", 0x28},  {"ADEIC", 0x29},  {"S0TIC", 0x2A},  {"S0RIC", 0x2B},  {"S0EIC", 0x2C},  {"SSCTIC", 0x2D},
    {"SSCRIC", 0x2E}, {"SSCEIC", 0x2F}, {"XP0IC", 0x40},  {"XP1IC", 0x41},  {"XP2IC", 0x42},  {"XP3IC", 0x43},
    {"S0TBIC", 0x47},
};

constexpr std::uint8_t Level(std::uint16_t control) { return static_cast<std::uint8_t>((control >> 2) & 0xFu); }
constexpr std::uint8_t Group(std::uint16_t control) { return static_cast<std::uint8_t>(control & 0x3u); }

}  // namespace

std::vector<InterruptSource> ChipInterruptSources() {
  std::vector<InterruptSource> sources;
  for (const SourceName& source : kChipSources) {
    if (const isa::ChipRegister* reg = isa::FindChipRegister(source.control)) {
      sources.push_back({reg->address, source.trapNumber});
    }
  }
  return sources;
}

bool Cpu::State::DeclareInterrupt(std::uint32_t vectorAddress, std::uint32_t controlRegister, const char*) {
  // The vector must be a trap vector of segment 0 (4 x trap number) and the
  // control register a word of the internal area.
  if (vectorAddress % 4 != 0 || vectorAddress / 4 > 0x7F) return false;
  if (controlRegister < kInternalFirst || controlRegister > kInternalLast || (controlRegister & 1u) != 0) return false;
  for (const InterruptSource& source : interruptSources) {
    if (source.controlAddress == controlRegister) return source.trapNumber == vectorAddress / 4;
  }
  interruptSources.push_back({controlRegister, static_cast<std::uint8_t>(vectorAddress / 4)});
  ClassifyInternalWords();
  recheck = true;
  return true;
}

// An xxIC register's value, without running watches (the interrupt
// controller is not the program).
std::uint16_t Cpu::State::ReadControl(std::uint32_t address) const {
  if (wordKinds[(address - kInternalFirst) / 2] == WordKind::kHost) {
    for (const host::ChipRegister& reg : sim.Sfrs()) {
      if (reg.address == address) return reg.value;
    }
  }
  return Peek16(address);
}

void Cpu::State::WriteControl(std::uint32_t address, std::uint16_t value) {
  if (wordKinds[(address - kInternalFirst) / 2] == WordKind::kHost) {
    sim.WriteSfrForPlugin(address, value, 0xFFFF);
  } else {
    Poke16(address, value);
  }
}

void Cpu::State::EnterRoutine(std::uint8_t trapNumber) {
  Push(psw);
  if (Segmented()) Push(csp);
  Push(ip);
  csp = 0;
  ip = static_cast<std::uint16_t>(4u * trapNumber);
  ++serviceDepth;
  sequenceCount = 0;
  extRegisters = extPage = extSegment = false;
  if (!loadedWords[ip / 2] && stop.reason == StopReason::kNone) {
    stop = {StopReason::kFault, instructionAddress,
            "trap " + HexText(trapNumber, 2) + " at " + HexText(instructionAddress, 6) + ": its vector at " +
                HexText(ip, 6) + " holds no code"};
  }
}

void Cpu::State::EnterTrap(std::uint8_t trapNumber, std::uint16_t tfrBit) {
  Poke16(kAddrTfr, static_cast<std::uint16_t>(Peek16(kAddrTfr) | tfrBit));
  // The trap's own pushes are not checked against STKOV/STKUN again.
  const std::uint16_t saved = pendingTraps;
  EnterRoutine(trapNumber);
  pendingTraps = saved;
  psw = static_cast<std::uint16_t>((psw & 0x0FFFu) | (0xFu << kPswIlvlShift));
}

bool Cpu::State::RequestPending() const {
  for (const InterruptSource& source : interruptSources) {
    const std::uint16_t control = ReadControl(source.controlAddress);
    if ((control & (kIcRequest | kIcEnable)) == (kIcRequest | kIcEnable) && Level(control) > CpuLevel()) return true;
  }
  return false;
}

// Whether some source could still end IDLE: enabled, above the CPU level.
bool Cpu::State::AnyWakeSource() const {
  for (const InterruptSource& source : interruptSources) {
    const std::uint16_t control = ReadControl(source.controlAddress);
    if ((control & kIcEnable) != 0 && Level(control) > CpuLevel()) return true;
  }
  return false;
}

bool Cpu::State::TakeInterrupt() {
  if ((psw & kPswIen) == 0 || sequenceCount > 0) return false;
  const InterruptSource* best = nullptr;
  std::uint16_t bestControl = 0;
  for (const InterruptSource& source : interruptSources) {
    const std::uint16_t control = ReadControl(source.controlAddress);
    if ((control & (kIcRequest | kIcEnable)) != (kIcRequest | kIcEnable) || Level(control) <= CpuLevel()) continue;
    if (best == nullptr || Level(control) > Level(bestControl) ||
        (Level(control) == Level(bestControl) && Group(control) > Group(bestControl))) {
      best = &source;
      bestControl = control;
    }
  }
  if (best == nullptr) return false;
  WriteControl(best->controlAddress, static_cast<std::uint16_t>(bestControl & ~kIcRequest));
  instructionAddress = ProgramCounter();
  EnterRoutine(best->trapNumber);
  psw = static_cast<std::uint16_t>((psw & 0x0FFFu) | (Level(bestControl) << kPswIlvlShift));
  sleeping = false;
  return true;
}

}  // namespace agsi::cpu
