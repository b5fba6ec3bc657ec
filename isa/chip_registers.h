// The chip's registers by address, beside the lookup by name of
// assembler_interface.h.
#pragma once

#include <cstdint>

#include "assembler_interface.h"

namespace isa {

// The register whose word lives at `address` (even), or null.
const ChipRegister* FindChipRegisterAt(std::uint16_t address);

}  // namespace isa
