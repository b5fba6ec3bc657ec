// Data memory as the program's instructions see it: 16-bit data addresses
// paged through DPP0-3 (or EXTP/EXTS), short reg/bitoff addresses, the
// internal area (ESFRs, internal RAM, SFRs) and external memory through
// the host's bus. A word access to an odd address is the illegal word
// operand access trap.
#include <algorithm>

#include "chip_registers.h"
#include "cpu_state.h"
#include "hex_text.h"

namespace agsi::cpu {

std::uint32_t Cpu::State::DataAddress(std::uint16_t address) const {
  if (extSegment) return (std::uint32_t{extValue} << 16) | address;
  const std::uint32_t page = extPage ? extValue : dpp[address >> 14];
  return ((page & 0x3FFu) << 14) | (address & 0x3FFFu);
}

std::uint32_t Cpu::State::RegAddress(std::uint8_t raw, bool byte) const {
  if (raw >= isa::kFirstGprShortAddress) return byte ? ((cp + (raw & 0xFu)) & 0xFFFFu) : GprAddress(raw & 0xFu);
  return (extRegisters ? isa::kEsfrBase : isa::kSfrBase) + 2u * raw;
}

Location Cpu::State::RegLocation(std::uint8_t raw, bool byte) const {
  return {RegAddress(raw, byte), raw >= isa::kFirstGprShortAddress};
}

Location Cpu::State::BitoffLocation(std::uint8_t raw) const {
  if (raw >= isa::kFirstGprShortAddress) return {GprAddress(raw & 0xFu), true};
  if (raw < 0x80 || !extRegisters) return {isa::WordAddressOfBitoff(raw), false};
  return {isa::kBitEsfrBase + 2u * (raw - 0x80u), false};
}

// Which words of the internal area are the core's, the host's, xxIC
// registers or peripheral registers; looked at again when the host's list
// of chip registers grows (a plug-in declared one).
void Cpu::State::ClassifyInternalWords() {
  wordKinds.fill(WordKind::kPlain);
  const auto mark = [this](std::uint32_t address, WordKind kind) {
    if (address >= kInternalFirst && address <= kInternalLast) wordKinds[(address - kInternalFirst) / 2] = kind;
  };
  // Every register of the chip's table first; those that the core, a
  // peripheral model or the host stands behind are marked again below.
  for (const isa::ChipRegister& reg : isa::ChipRegisters()) mark(reg.address, WordKind::kUnmodelled);
  for (std::uint32_t a : {kAddrDpp0, kAddrDpp0 + 2, kAddrDpp0 + 4, kAddrDpp0 + 6, kAddrCsp, kAddrMdh, kAddrMdl,
                          kAddrCp, kAddrSp, kAddrStkov, kAddrStkun, kAddrMdc, kAddrPsw, kAddrSyscon, kAddrZeros,
                          kAddrOnes}) {
    mark(a, WordKind::kCore);
  }
  for (const InterruptSource& source : interruptSources) mark(source.controlAddress, WordKind::kInterruptControl);
  for (std::uint32_t a = kInternalFirst; a <= kInternalLast; a += 2) {
    if (periph.Owns(a)) mark(a, WordKind::kPeripheral);
  }
  for (const host::ChipRegister& reg : sim.Sfrs()) mark(reg.address, WordKind::kHost);
  knownHostRegisters = sim.Sfrs().size();
}

std::uint16_t Cpu::State::CoreRegister(std::uint32_t address) const {
  switch (address) {
    case kAddrDpp0: case kAddrDpp0 + 2: case kAddrDpp0 + 4: case kAddrDpp0 + 6: return dpp[(address - kAddrDpp0) / 2];
    case kAddrCsp: return csp;
    case kAddrMdh: return mdh;
    case kAddrMdl: return mdl;
    case kAddrCp: return cp;
    case kAddrSp: return sp;
    case kAddrStkov: return stkov;
    case kAddrStkun: return stkun;
    case kAddrMdc: return mdc;
    case kAddrPsw: return psw;
    case kAddrSyscon: return syscon;
    case kAddrZeros: return 0x0000;
    case kAddrOnes: return 0xFFFF;
    default: return 0;
  }
}

// The stack and context pointers address words of the internal area
// (F000h-FFFEh): their top four bits read as 1, bit 0 as 0 (our reading of
// the chip's register descriptions, which let only bits 11-1 be written).
static std::uint16_t InternalWordPointer(std::uint16_t value) {
  return static_cast<std::uint16_t>((value & 0x0FFEu) | 0xF000u);
}

void Cpu::State::SetCoreRegister(std::uint32_t address, std::uint16_t value) {
  switch (address) {
    case kAddrDpp0: case kAddrDpp0 + 2: case kAddrDpp0 + 4: case kAddrDpp0 + 6:
      dpp[(address - kAddrDpp0) / 2] = value & 0x3FFu;
      break;
    case kAddrCsp: break;  // read-only: only jumps, calls and returns change it
    case kAddrMdh: mdh = value; mdc |= kMdcMdriu; break;
    case kAddrMdl: mdl = value; mdc |= kMdcMdriu; break;
    case kAddrCp: cp = InternalWordPointer(value); break;
    case kAddrSp: sp = InternalWordPointer(value); break;
    case kAddrStkov: stkov = InternalWordPointer(value); break;
    case kAddrStkun: stkun = InternalWordPointer(value); break;
    case kAddrMdc: mdc = value; break;
    case kAddrPsw: psw = value; recheck = true; break;
    case kAddrSyscon: syscon = value; break;
    default: break;  // ZEROS, ONES: read-only
  }
}

// A program that uses a chip register we do not model gets plain storage
// there; the trace names the register once, at the first access.
void Cpu::State::NameUnmodelled(std::uint32_t address) {
  bool& named = unmodelledNamed[(address - kInternalFirst) / 2];
  if (named) return;
  named = true;
  const isa::ChipRegister* reg = isa::FindChipRegisterAt(static_cast<std::uint16_t>(address));
  sim.Note("at " + CodeAddressText(instructionAddress) + ": " + std::string(reg ? reg->name : "register") + " (" +
              HexText(address, 4) + ") is not modelled: it keeps what the program writes");
}

std::uint16_t Cpu::State::ReadInternal(std::uint32_t address) {
  const WordKind kind = wordKinds[(address - kInternalFirst) / 2];
  switch (kind) {
    case WordKind::kUnmodelled:
      NameUnmodelled(address);
      return Peek16(address);
    case WordKind::kPlain:
    case WordKind::kInterruptControl: return Peek16(address);
    case WordKind::kPeripheral:
      recheck = true;  // the model may have come up to an event
      return periph.Read(address, PeripheralClock());
    case WordKind::kCore: {
      const std::uint16_t value = CoreRegister(address);
      if (address == kAddrMdl) mdc &= static_cast<std::uint16_t>(~kMdcMdriu);  // reading MDL frees MD
      return value;
    }
    case WordKind::kHost:
      recheck = true;  // a plug-in's watch may have raised a request or set a timer
      return sim.ReadSfr(address);
  }
  return 0;
}

void Cpu::State::WriteInternal(std::uint32_t address, std::uint16_t value) {
  const WordKind kind = wordKinds[(address - kInternalFirst) / 2];
  switch (kind) {
    case WordKind::kUnmodelled:
      NameUnmodelled(address);
      Poke16(address, value);
      break;
    case WordKind::kPlain: Poke16(address, value); break;
    case WordKind::kPeripheral:
      periph.Write(address, value, PeripheralClock());
      recheck = true;
      break;
    case WordKind::kInterruptControl:
      Poke16(address, value);
      recheck = true;
      break;
    case WordKind::kCore: SetCoreRegister(address, value); break;
    case WordKind::kHost:
      recheck = true;
      sim.WriteSfr(address, value);
      break;
  }
}

void Cpu::State::NoteWatchpoint(std::uint32_t address, Cpu::Access kind) {
  const auto it = watchpoints.find(address & ~1u);
  if (it != watchpoints.end() && (it->second & static_cast<std::uint8_t>(kind)) != 0) watchHit = true;
}

std::uint16_t Cpu::State::ReadWord(std::uint32_t address) {
  if ((address & 1u) != 0) throw TrapSignal{kTfrOperandAccess, kTrapClassB};
  if (!watchpoints.empty()) NoteWatchpoint(address, Cpu::Access::kRead);
  if (address >= kInternalFirst && address <= kInternalLast) return ReadInternal(address);
  extraCycles += kExternalAccessCycles;
  recheck = true;
  return sim.Read16(address);
}

std::uint8_t Cpu::State::ReadByte(std::uint32_t address) {
  if (!watchpoints.empty()) NoteWatchpoint(address, Cpu::Access::kRead);
  if (address >= kInternalFirst && address <= kInternalLast) {
    if (wordKinds[(address - kInternalFirst) / 2] == WordKind::kPlain) return memory[address];
    const std::uint16_t word = ReadInternal(address & ~1u);
    return static_cast<std::uint8_t>((address & 1u) != 0 ? word >> 8 : word);
  }
  extraCycles += kExternalAccessCycles;
  recheck = true;
  return sim.Read8(address);
}

void Cpu::State::WriteWord(std::uint32_t address, std::uint16_t value) {
  if ((address & 1u) != 0) throw TrapSignal{kTfrOperandAccess, kTrapClassB};
  if (!watchpoints.empty()) NoteWatchpoint(address, Cpu::Access::kWrite);
  if (address >= kInternalFirst && address <= kInternalLast) return WriteInternal(address, value);
  extraCycles += kExternalAccessCycles;
  recheck = true;
  sim.Write16(address, value);
}

void Cpu::State::WriteByte(std::uint32_t address, std::uint8_t value) {
  if (!watchpoints.empty()) NoteWatchpoint(address, Cpu::Access::kWrite);
  if (address >= kInternalFirst && address <= kInternalLast) {
    const std::uint32_t word = address & ~1u;
    const WordKind kind = wordKinds[(word - kInternalFirst) / 2];
    if (kind == WordKind::kPlain) {
      memory[address] = value;
      return;
    }
    // A byte of a register: the other byte keeps its value (the stored one,
    // without running read watches).
    std::uint16_t old = Peek16(word);
    if (kind == WordKind::kCore) {
      old = CoreRegister(word);
    } else if (kind == WordKind::kPeripheral) {
      old = periph.Read(word, PeripheralClock());
    } else if (kind == WordKind::kHost) {
      const auto& sfrs = sim.Sfrs();
      const auto it = std::find_if(sfrs.begin(), sfrs.end(), [word](const host::ChipRegister& r) { return r.address == word; });
      if (it != sfrs.end()) old = it->value;
    }
    const std::uint16_t merged = (address & 1u) != 0 ? static_cast<std::uint16_t>((old & 0x00FFu) | (value << 8))
                                                      : static_cast<std::uint16_t>((old & 0xFF00u) | value);
    return WriteInternal(word, merged);
  }
  extraCycles += kExternalAccessCycles;
  recheck = true;
  sim.Write8(address, value);
}

// The system stack lives in internal RAM (segment 0, no paging). A push
// below STKOV or a pop above STKUN raises the stack trap after the
// instruction.
void Cpu::State::Push(std::uint16_t value) {
  sp = static_cast<std::uint16_t>(sp - 2);
  WriteWord(sp, value);
  if (sp < stkov) pendingTraps |= kTfrStackOverflow;
}

std::uint16_t Cpu::State::Pop() {
  const std::uint16_t value = ReadWord(sp);
  sp = static_cast<std::uint16_t>(sp + 2);
  if (sp > stkun) pendingTraps |= kTfrStackUnderflow;
  return value;
}

}  // namespace agsi::cpu
