#include "slots.h"

namespace isa {
namespace {

// A slot as a run of bits in one byte, or a wider field of its own.
struct BitRun {
  int byte;
  int shift;
  std::uint32_t mask;  // after the shift
};

constexpr BitRun RunOf(Slot slot) {
  switch (slot) {
    case Slot::kOpHi: return {0, 4, 0x0F};
    case Slot::kHi1: return {1, 4, 0x0F};
    case Slot::kLo1: return {1, 0, 0x0F};
    case Slot::kLo1x3: return {1, 0, 0x07};
    case Slot::kLo1x2: return {1, 0, 0x03};
    case Slot::kByte1: return {1, 0, 0xFF};
    case Slot::kByte2: return {2, 0, 0xFF};
    case Slot::kByte3: return {3, 0, 0xFF};
    case Slot::kHi3: return {3, 4, 0x0F};
    case Slot::kLo3: return {3, 0, 0x0F};
    case Slot::kTrapBits: return {1, 1, 0x7F};
    case Slot::kIrangBits: return {1, 4, 0x03};
    default: return {0, 0, 0};
  }
}

std::uint8_t Byte(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

std::uint32_t SlotMaximum(Slot slot) {
  switch (slot) {
    case Slot::kNone: return 0;
    case Slot::kBoth1: return 0x0F;
    case Slot::kWord2: return 0xFFFF;
    case Slot::kPag10: return 0x3FF;
    default: return RunOf(slot).mask;
  }
}

std::uint32_t ReadSlot(Slot slot, const std::uint8_t* bytes) {
  switch (slot) {
    case Slot::kNone: return 0;
    case Slot::kBoth1: return bytes[1] & 0x0Fu;  // the decoder checks that the nibbles agree
    case Slot::kWord2: return bytes[2] | (static_cast<std::uint32_t>(bytes[3]) << 8);
    case Slot::kPag10: return bytes[2] | (static_cast<std::uint32_t>(bytes[3] & 0x03) << 8);
    default: {
      const BitRun run = RunOf(slot);
      return (static_cast<std::uint32_t>(bytes[run.byte]) >> run.shift) & run.mask;
    }
  }
}

void WriteSlot(Slot slot, std::uint32_t raw, std::uint8_t* bytes) {
  switch (slot) {
    case Slot::kNone: return;
    case Slot::kBoth1: bytes[1] = Byte((raw & 0x0F) | ((raw & 0x0F) << 4)); return;
    case Slot::kWord2:
      bytes[2] = Byte(raw);
      bytes[3] = Byte(raw >> 8);
      return;
    case Slot::kPag10:
      bytes[2] = Byte(raw);
      bytes[3] = Byte((bytes[3] & 0xFCu) | ((raw >> 8) & 0x03));
      return;
    default: {
      const BitRun run = RunOf(slot);
      const std::uint32_t cleared = bytes[run.byte] & ~(run.mask << run.shift);
      bytes[run.byte] = Byte(cleared | ((raw & run.mask) << run.shift));
      return;
    }
  }
}

}  // namespace isa
