#include "register_values.h"

#include <bit>

#include "hex_text.h"
#include "simulator.h"

namespace agsi::host::program {

int VtrWidthBits(const VirtualRegister& vtr) { return std::popcount(vtr.mask); }

std::optional<std::string> VtrValueProblem(const VirtualRegister& vtr, int64_t value) {
  if (value >= 0 && static_cast<uint64_t>(value) <= vtr.mask) return std::nullopt;
  const int digits = (VtrWidthBits(vtr) + 3) / 4;
  const std::string given = value < 0 ? std::to_string(value) : HexText(static_cast<uint64_t>(value), 1);
  return given + " does not fit " + vtr.name + ", which is " + std::to_string(VtrWidthBits(vtr)) + " bits wide (" +
         HexText(0, digits) + "-" + HexText(vtr.mask, digits) + ")";
}

}  // namespace agsi::host::program
