// Decoding, once per address: the cache slot of an instruction holds its
// decoding and the bytes it came from (so that changed or newly loaded
// code is decoded afresh), and the fast path chosen for it. Code where
// nothing is mapped, at an odd address, or bytes that are no instruction
// become the traps the chip raises.
#include "cpu_state.h"

namespace agsi::cpu {
namespace {

// The jumps that, taken to themselves with interrupts disabled, can never
// leave: their condition depends on flags and registers that the loop does
// not change. A jump on a bit to itself is a polling loop (the bit may be a
// peripheral's flag) and is not among them.
bool IsJump(isa::Op op) {
  return op == isa::Op::kJmpr || op == isa::Op::kJmpa || op == isa::Op::kJmpi || op == isa::Op::kJmps;
}

// The first bytes of the protected instructions (SRST, IDLE, PWRDN,
// SRVWDT, DISWDT, EINIT): a wrong encoding of one of them is the
// protected instruction fault, not an undefined opcode.
bool IsProtectedOpcode(std::uint8_t first) {
  return first == 0xB7 || first == 0x87 || first == 0x97 || first == 0xA7 || first == 0xA5 || first == 0xB5;
}

}  // namespace

bool Cpu::State::Fetchable(std::uint32_t address) const {
  if (address >= kInternalFirst && address <= kInternalLast) return true;
  if (loadedWords[address / 2]) return true;
  for (const host::MappedRange& range : sim.MappedRanges()) {
    if (range.read && address >= range.first && address <= range.last) return true;
  }
  return false;
}

std::string Cpu::State::DisassembleAt(std::uint32_t address) const {
  const std::uint32_t bytes = CodeBytes(address);
  const std::uint8_t raw[4] = {static_cast<std::uint8_t>(bytes), static_cast<std::uint8_t>(bytes >> 8),
                               static_cast<std::uint8_t>(bytes >> 16), static_cast<std::uint8_t>(bytes >> 24)};
  isa::Decoded decoded;
  if (isa::Decode(raw, address, decoded) != isa::DecodeStatus::kOk) return "no instruction";
  return isa::FormatInstruction(decoded);
}

namespace {

// The GPR a word operand names directly (Rw, or reg F0h-FFh), or -1.
int DirectGpr(const isa::DecodedOperand& o) {
  if (o.kind == isa::OperandKind::kRw) return o.reg;
  if (o.kind == isa::OperandKind::kRegWord && o.value >= isa::kFirstGprShortAddress) return static_cast<int>(o.value & 0xF);
  return -1;
}

bool IsImmediate(const isa::DecodedOperand& o) {
  return o.kind == isa::OperandKind::kData3 || o.kind == isa::OperandKind::kData4 ||
         o.kind == isa::OperandKind::kData16;
}

FastPath WordAluPath(isa::Op op) {
  switch (op) {
    case isa::Op::kAdd: return FastPath::kAdd;
    case isa::Op::kAddc: return FastPath::kAddc;
    case isa::Op::kSub: return FastPath::kSub;
    case isa::Op::kSubc: return FastPath::kSubc;
    case isa::Op::kCmp: return FastPath::kCmp;
    case isa::Op::kXor: return FastPath::kXor;
    case isa::Op::kAnd: return FastPath::kAnd;
    case isa::Op::kOr: return FastPath::kOr;
    case isa::Op::kMov: return FastPath::kMove;
    default: return FastPath::kGeneral;
  }
}

void ChooseFastPath(CachedInstruction& slot) {
  const isa::Decoded& d = slot.decoded;
  const isa::Op op = d.form->op;
  slot.fast = FastPath::kGeneral;
  slot.isJump = IsJump(op);
  slot.length = d.length;
  slot.cycles = d.form->cycles;
  const int target = DirectGpr(d.operands[0]);
  const int source = DirectGpr(d.operands[1]);
  slot.target = static_cast<std::uint8_t>(target < 0 ? 0 : target);
  slot.source = static_cast<std::uint8_t>(source < 0 ? 0 : source);
  slot.fromRegister = source >= 0;
  slot.immediate = static_cast<std::uint16_t>(d.operands[1].value);
  if (op == isa::Op::kJmpr) {
    slot.fast = FastPath::kJumpRelative;
    slot.target = static_cast<std::uint8_t>(d.operands[0].value);  // the condition
  } else if (target >= 0 && (source >= 0 || IsImmediate(d.operands[1]))) {
    slot.fast = WordAluPath(op);
  }
}
}  // namespace

// Decodes the instruction at `address` into its cache slot. False (with the
// trap entered) when there is none to run.
bool Cpu::State::DecodeInto(CachedInstruction& slot, std::uint32_t address, std::uint32_t bytes) {
  // A return to an odd address, or code where nothing is mapped: the
  // illegal instruction access trap.
  if ((address & 1u) != 0 || !Fetchable(address)) {
    EnterTrap(kTrapClassB, kTfrInstructionAccess);
    return false;
  }
  const std::uint8_t raw[4] = {static_cast<std::uint8_t>(bytes), static_cast<std::uint8_t>(bytes >> 8),
                               static_cast<std::uint8_t>(bytes >> 16), static_cast<std::uint8_t>(bytes >> 24)};
  if (isa::Decode(raw, address, slot.decoded) != isa::DecodeStatus::kOk) {
    // The trap returns past what is no instruction: the four bytes of a
    // protected instruction, else the one word (our choice: the manual
    // leaves the pushed IP of these traps open).
    const bool isProtected = IsProtectedOpcode(raw[0]);
    ip = static_cast<std::uint16_t>(ip + (isProtected ? 4 : 2));
    EnterTrap(kTrapClassB, isProtected ? kTfrProtection : kTfrUndefinedOpcode);
    slot.valid = false;
    return false;
  }
  slot.byteMask = slot.decoded.length == 4 ? 0xFFFFFFFFu : 0x0000FFFFu;
  slot.bytes = bytes & slot.byteMask;
  slot.valid = true;
  ChooseFastPath(slot);
  return true;
}

}  // namespace agsi::cpu
