// Reading and writing an instruction field at its place in the bytes.
#pragma once

#include <cstdint>

#include "instruction_table.h"

namespace isa {

// The largest raw value a slot holds.
std::uint32_t SlotMaximum(Slot slot);
// The slot's raw value in `bytes` (4 bytes, unused ones zero).
std::uint32_t ReadSlot(Slot slot, const std::uint8_t* bytes);
// Writes `raw` (at most SlotMaximum) into the slot's bits.
void WriteSlot(Slot slot, std::uint32_t raw, std::uint8_t* bytes);

}  // namespace isa
