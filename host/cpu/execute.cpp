// Instruction execution: one case per operation of the instruction table,
// the addressing of its operands read from the decoded form. The flags are
// those of alu.h; control transfers, the stack, bits and the system
// control instructions are here.
#include "alu.h"
#include "cpu_state.h"

namespace agsi::cpu {
namespace {

using isa::OperandKind;
using isa::Op;

bool IsByteOp(Op op) {
  switch (op) {
    case Op::kAddb: case Op::kAddcb: case Op::kSubb: case Op::kSubcb: case Op::kCmpb: case Op::kXorb:
    case Op::kAndb: case Op::kOrb: case Op::kCplb: case Op::kNegb: case Op::kMovb: return true;
    default: return false;
  }
}

}  // namespace

// The place an operand names. [-Rw] is decremented here; [Rw+] is
// incremented after the operation (so that MOV R1, [R1+] leaves the
// incremented pointer, as the manual's sequence of steps does).
Location Cpu::State::Locate(const isa::DecodedOperand& o, bool byte) {
  const std::uint16_t size = byte ? 1 : 2;
  switch (o.kind) {
    case OperandKind::kRw: return {GprAddress(o.reg), true};
    case OperandKind::kRb: return {(cp + o.reg) & 0xFFFFu, true};
    case OperandKind::kRegWord: return RegLocation(static_cast<std::uint8_t>(o.value), false);
    case OperandKind::kRegByte: return RegLocation(static_cast<std::uint8_t>(o.value), true);
    case OperandKind::kBitoff:
    case OperandKind::kBitAddr: return BitoffLocation(static_cast<std::uint8_t>(o.value));
    case OperandKind::kMem: return {DataAddress(static_cast<std::uint16_t>(o.value)), false};
    case OperandKind::kIndirect:
    case OperandKind::kIndirect2: return {DataAddress(Gpr(o.reg)), false};
    case OperandKind::kPostInc:
    case OperandKind::kPostInc2:
      postIncrementRegister = o.reg;
      postIncrementAmount = size;
      return {DataAddress(Gpr(o.reg)), false};
    case OperandKind::kPreDec: {
      const auto pointer = static_cast<std::uint16_t>(Gpr(o.reg) - size);
      SetGpr(o.reg, pointer);
      return {DataAddress(pointer), false};
    }
    case OperandKind::kIndexed: return {DataAddress(static_cast<std::uint16_t>(Gpr(o.reg) + o.value)), false};
    default: return {0, false};
  }
}

std::uint16_t Cpu::State::Operand(const isa::DecodedOperand& o, bool byte) {
  switch (o.kind) {
    case OperandKind::kData3:
    case OperandKind::kData4:
    case OperandKind::kData8:
    case OperandKind::kData16:
    case OperandKind::kMask8: return static_cast<std::uint16_t>(o.value);
    case OperandKind::kRw: return Gpr(o.reg);
    case OperandKind::kRb: return ByteGpr(o.reg);
    default: {
      const Location at = Locate(o, byte);
      return byte ? ReadByteAt(at) : ReadWordAt(at);
    }
  }
}

// A branch to an odd address is the illegal instruction access trap; the
// IP it pushes is that odd target (as the manual says of this trap).
void Cpu::State::Jump(std::uint32_t target) {
  csp = static_cast<std::uint16_t>((target >> 16) & 0xFFu);
  ip = static_cast<std::uint16_t>(target);
  if ((target & 1u) != 0) throw TrapSignal{kTfrInstructionAccess, kTrapClassB};
}

void Cpu::State::Execute(const isa::Decoded& d) {
  const Op op = d.form->op;
  const auto& a = d.operands[0];
  const auto& b = d.operands[1];
  const bool byte = IsByteOp(op);
  const auto setFlags = [this](std::uint16_t flags, std::uint16_t which = kFlagsMask) {
    psw = static_cast<std::uint16_t>((psw & ~which) | (flags & which));
  };
  const auto storeResult = [&](Location at, std::uint16_t value) {
    if (byte) {
      WriteByteAt(at, static_cast<std::uint8_t>(value));
    } else {
      WriteWordAt(at, value);
    }
  };
  const auto readAt = [&](Location at) -> std::uint16_t { return byte ? ReadByteAt(at) : ReadWordAt(at); };
  const auto notTaken = [&] {
    // A branch not taken costs one instruction time less than taken, never
    // less than the fetch of its words.
    notTakenSaving = d.form->cycles > d.length ? static_cast<std::uint8_t>(d.form->cycles - d.length) : 0;
  };
  // The flags E, Z, N of a moved value; V and C unchanged.
  const auto moveFlags = [&](std::uint16_t value, bool isByte) {
    setFlags(static_cast<std::uint16_t>(alu::LowestNegative(value, isByte) | alu::ZeroNegative(value, isByte)),
             kFlagE | kFlagZ | kFlagN);
  };

  switch (op) {
    case Op::kAdd: case Op::kAddb: case Op::kAddc: case Op::kAddcb: case Op::kSub: case Op::kSubb:
    case Op::kSubc: case Op::kSubcb: case Op::kCmp: case Op::kCmpb: case Op::kXor: case Op::kXorb:
    case Op::kAnd: case Op::kAndb: case Op::kOr: case Op::kOrb: {
      const Location at = Locate(a, byte);
      const std::uint16_t x = readAt(at);
      const std::uint16_t y = Operand(b, byte);
      const bool carry = (psw & kFlagC) != 0, zero = (psw & kFlagZ) != 0;
      alu::Result r{};
      switch (op) {
        case Op::kAdd: case Op::kAddb: r = alu::Add(x, y, false, false, zero, byte); break;
        case Op::kAddc: case Op::kAddcb: r = alu::Add(x, y, carry, true, zero, byte); break;
        case Op::kSub: case Op::kSubb: case Op::kCmp: case Op::kCmpb: r = alu::Sub(x, y, false, false, zero, byte); break;
        case Op::kSubc: case Op::kSubcb: r = alu::Sub(x, y, carry, true, zero, byte); break;
        case Op::kXor: case Op::kXorb: r = alu::Logic(static_cast<std::uint16_t>(x ^ y), y, byte); break;
        case Op::kAnd: case Op::kAndb: r = alu::Logic(static_cast<std::uint16_t>(x & y), y, byte); break;
        default: r = alu::Logic(static_cast<std::uint16_t>(x | y), y, byte); break;
      }
      setFlags(r.flags);
      if (op != Op::kCmp && op != Op::kCmpb) storeResult(at, r.value);
      break;
    }
    case Op::kCmpi1: case Op::kCmpi2: case Op::kCmpd1: case Op::kCmpd2: {
      const std::uint16_t x = Gpr(a.reg);
      const std::uint16_t y = Operand(b, false);
      setFlags(alu::Sub(x, y, false, false, false, false).flags);
      const int step = op == Op::kCmpi1 ? 1 : op == Op::kCmpi2 ? 2 : op == Op::kCmpd1 ? -1 : -2;
      SetGpr(a.reg, static_cast<std::uint16_t>(x + step));
      break;
    }
    case Op::kMul: case Op::kMulu: {
      const alu::Product p = alu::Multiply(Gpr(a.reg), Gpr(b.reg), op == Op::kMul);
      mdh = static_cast<std::uint16_t>(p.value >> 16);
      mdl = static_cast<std::uint16_t>(p.value);
      mdc |= kMdcMdriu;
      setFlags(p.flags);
      break;
    }
    case Op::kDiv: case Op::kDivu: case Op::kDivl: case Op::kDivlu: {
      const bool isLong = op == Op::kDivl || op == Op::kDivlu;
      const std::uint32_t dividend = isLong ? (std::uint32_t{mdh} << 16) | mdl : mdl;
      const alu::Division r = alu::Divide(dividend, Gpr(a.reg), op == Op::kDiv || op == Op::kDivl, isLong);
      if (r.stored) {
        mdl = r.quotient;
        mdh = r.remainder;
        mdc |= kMdcMdriu;
      }
      setFlags(r.flags);
      break;
    }
    case Op::kCpl: case Op::kCplb: {
      const Location at = Locate(a, byte);
      const std::uint16_t x = readAt(at);
      const alu::Result r = alu::Logic(static_cast<std::uint16_t>(~x), x, byte);
      setFlags(r.flags);
      storeResult(at, r.value);
      break;
    }
    case Op::kNeg: case Op::kNegb: {
      const Location at = Locate(a, byte);
      const std::uint16_t x = readAt(at);
      // 0 - op1: E tells whether op1 was the lowest negative number.
      const alu::Result r = alu::Sub(0, x, false, false, false, byte);
      setFlags(r.flags);
      storeResult(at, r.value);
      break;
    }
    case Op::kRol: case Op::kRor: case Op::kShl: case Op::kShr: case Op::kAshr: {
      const std::uint16_t x = Gpr(a.reg);
      const unsigned count = b.kind == OperandKind::kRw ? (Gpr(b.reg) & 0xFu) : (b.value & 0xFu);
      const alu::Shift kind = op == Op::kRol ? alu::Shift::kRol : op == Op::kRor ? alu::Shift::kRor
                              : op == Op::kShl ? alu::Shift::kShl : op == Op::kShr ? alu::Shift::kShr
                                                                    : alu::Shift::kAshr;
      const alu::Result r = alu::ShiftWord(kind, x, count);
      setFlags(r.flags);
      SetGpr(a.reg, r.value);
      break;
    }
    case Op::kPrior: {
      const alu::Result r = alu::Prior(Gpr(b.reg));
      setFlags(r.flags);
      SetGpr(a.reg, r.value);
      break;
    }
    case Op::kMov: case Op::kMovb: {
      const std::uint16_t value = Operand(b, byte);
      const Location at = Locate(a, byte);
      storeResult(at, value);
      moveFlags(value, byte);
      break;
    }
    case Op::kMovbs: case Op::kMovbz: {
      // Every form moves its second operand, a byte, widened into the first, a word.
      const auto value = static_cast<std::uint8_t>(Operand(b, true));
      const std::uint16_t widened = op == Op::kMovbs ? static_cast<std::uint16_t>(static_cast<std::int8_t>(value))
                                                     : std::uint16_t{value};
      WriteWordAt(Locate(a, false), widened);
      // E cleared; Z from the byte; N the widened word's sign (0 for MOVBZ).
      setFlags(alu::ZeroNegative(widened, false), kFlagE | kFlagZ | kFlagN);
      break;
    }
    case Op::kBclr: case Op::kBset: {
      const Location at = Locate(a, false);
      const std::uint16_t word = ReadWordAt(at);
      const bool old = ((word >> a.bit) & 1u) != 0;
      const auto mask = static_cast<std::uint16_t>(1u << a.bit);
      WriteWordAt(at, op == Op::kBset ? static_cast<std::uint16_t>(word | mask) : static_cast<std::uint16_t>(word & ~mask));
      setFlags(static_cast<std::uint16_t>((old ? kFlagN : kFlagZ)));
      break;
    }
    case Op::kBmov: case Op::kBmovn: case Op::kBand: case Op::kBor: case Op::kBxor: case Op::kBcmp: {
      // Operand order: destination (a) then source (b).
      const Location source = Locate(b, false);
      const bool s = ((ReadWordAt(source) >> b.bit) & 1u) != 0;
      const Location target = Locate(a, false);
      const std::uint16_t word = ReadWordAt(target);
      const bool t = ((word >> a.bit) & 1u) != 0;
      bool result = t;
      std::uint16_t flags = 0;
      if (op == Op::kBmov || op == Op::kBmovn) {
        result = op == Op::kBmov ? s : !s;
        flags = s ? kFlagN : kFlagZ;  // N: the source bit, Z: its negation
      } else {
        if (op == Op::kBand) result = t && s;
        if (op == Op::kBor) result = t || s;
        if (op == Op::kBxor) result = t != s;
        // Z: NOR, V: OR, C: AND, N: XOR of the two bits before the operation.
        if (!(t || s)) flags |= kFlagZ;
        if (t || s) flags |= kFlagV;
        if (t && s) flags |= kFlagC;
        if (t != s) flags |= kFlagN;
      }
      setFlags(flags);
      if (op != Op::kBcmp) {
        const auto mask = static_cast<std::uint16_t>(1u << a.bit);
        WriteWordAt(target, result ? static_cast<std::uint16_t>(word | mask) : static_cast<std::uint16_t>(word & ~mask));
      }
      break;
    }
    case Op::kBfldl: case Op::kBfldh: {
      const Location at = Locate(a, false);
      const std::uint16_t word = ReadWordAt(at);
      const unsigned shift = op == Op::kBfldh ? 8 : 0;
      const auto mask = static_cast<std::uint16_t>((b.value & 0xFFu) << shift);
      const auto data = static_cast<std::uint16_t>((d.operands[2].value & 0xFFu) << shift);
      const auto result = static_cast<std::uint16_t>((word & ~mask) | (data & mask));
      WriteWordAt(at, result);
      setFlags(alu::ZeroNegative(result, false));
      break;
    }
    case Op::kJmpr: case Op::kJmpa: case Op::kJmpi: {
      if (!Condition(static_cast<std::uint8_t>(a.value))) {
        notTaken();
        break;
      }
      const std::uint32_t target = op == Op::kJmpi ? (std::uint32_t{csp} << 16) | Gpr(b.reg) : b.value;
      Jump(target);
      break;
    }
    case Op::kJmps: Jump((a.value << 16) | b.value); break;
    case Op::kJb: case Op::kJnb: case Op::kJbc: case Op::kJnbs: {
      const Location at = Locate(a, false);
      const std::uint16_t word = ReadWordAt(at);
      const bool bit = ((word >> a.bit) & 1u) != 0;
      const bool jump = (op == Op::kJb || op == Op::kJbc) ? bit : !bit;
      if (op == Op::kJbc || op == Op::kJnbs) {
        // Flags from the bit before; the bit is cleared (JBC) or set (JNBS) when the jump is taken.
        setFlags(bit ? kFlagN : kFlagZ);
        if (jump) {
          const auto mask = static_cast<std::uint16_t>(1u << a.bit);
          WriteWordAt(at, op == Op::kJbc ? static_cast<std::uint16_t>(word & ~mask) : static_cast<std::uint16_t>(word | mask));
        }
      }
      if (jump) {
        Jump(b.value);
      } else {
        notTaken();
      }
      break;
    }
    case Op::kCalla: case Op::kCalli: {
      if (!Condition(static_cast<std::uint8_t>(a.value))) {
        notTaken();
        break;
      }
      const std::uint32_t target = op == Op::kCalli ? (std::uint32_t{csp} << 16) | Gpr(b.reg) : b.value;
      Push(ip);
      Jump(target);
      break;
    }
    case Op::kCallr:
      Push(ip);
      Jump(a.value);
      break;
    case Op::kCalls:
      Push(csp);
      Push(ip);
      Jump((a.value << 16) | b.value);
      break;
    case Op::kPcall: {
      const std::uint16_t value = ReadWordAt(Locate(a, false));
      Push(value);
      moveFlags(value, false);
      Push(ip);
      Jump(b.value);
      break;
    }
    case Op::kTrap: EnterRoutine(static_cast<std::uint8_t>(a.value)); break;
    case Op::kRet: ip = Pop(); break;
    case Op::kRets:
      ip = Pop();
      csp = static_cast<std::uint16_t>(Pop() & 0xFFu);
      break;
    case Op::kRetp: {
      ip = Pop();
      const std::uint16_t value = Pop();
      WriteWordAt(Locate(a, false), value);
      moveFlags(value, false);
      break;
    }
    case Op::kReti:
      ip = Pop();
      if (Segmented()) csp = static_cast<std::uint16_t>(Pop() & 0xFFu);
      psw = Pop();
      if (serviceDepth > 0) --serviceDepth;
      recheck = true;
      break;
    case Op::kPush: {
      const std::uint16_t value = ReadWordAt(Locate(a, false));
      Push(value);
      moveFlags(value, false);
      break;
    }
    case Op::kPop: {
      const std::uint16_t value = Pop();
      WriteWordAt(Locate(a, false), value);
      moveFlags(value, false);
      break;
    }
    case Op::kScxt: {
      const std::uint16_t value = Operand(b, false);
      const Location at = Locate(a, false);
      Push(ReadWordAt(at));
      WriteWordAt(at, value);
      break;
    }
    case Op::kAtomic: case Op::kExtr: case Op::kExts: case Op::kExtsr: case Op::kExtp: case Op::kExtpr: {
      // The next n instructions are covered: the count includes this one
      // and drops after every instruction (cpu.cpp).
      const bool registerForm = a.kind == OperandKind::kRw;
      sequenceCount = static_cast<std::uint8_t>(b.kind == OperandKind::kIrang2 ? b.value + 1 : a.value + 1);
      extRegisters = op == Op::kExtr || op == Op::kExtsr || op == Op::kExtpr;
      extPage = op == Op::kExtp || op == Op::kExtpr;
      extSegment = op == Op::kExts || op == Op::kExtsr;
      if (extPage || extSegment) {
        const std::uint16_t value = registerForm ? Gpr(a.reg) : static_cast<std::uint16_t>(a.value);
        extValue = static_cast<std::uint16_t>(value & (extPage ? 0x3FFu : 0xFFu));
      }
      break;
    }
    case Op::kNop: break;
    case Op::kSrst:
      stop = {StopReason::kSoftwareReset, instructionAddress, "software reset (SRST)"};
      break;
    case Op::kIdle: sleeping = true; break;
    case Op::kPwrdn:
      // Only a reset wakes the chip from power down.
      poweredDown = true;
      stop = {StopReason::kPowerDown, instructionAddress, "power down (PWRDN)"};
      break;
    // The watchdog's deadline moves: the run loop looks at it again.
    case Op::kSrvwdt: periph.ServiceWatchdog(PeripheralClock()); recheck = true; break;
    case Op::kDiswdt: periph.DisableWatchdog(PeripheralClock()); recheck = true; break;
    case Op::kEinit: periph.EndInitialization(PeripheralClock()); break;
  }
  if (postIncrementRegister >= 0) {
    const auto reg = static_cast<unsigned>(postIncrementRegister);
    SetGpr(reg, static_cast<std::uint16_t>(Gpr(reg) + postIncrementAmount));
    postIncrementRegister = -1;
  }
}

}  // namespace agsi::cpu
