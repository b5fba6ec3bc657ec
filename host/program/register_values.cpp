#include "register_values.h"

#include <bit>
#include <cstdio>

#include "simulator.h"

namespace agsi::host::program {

int VtrWidthBits(const VirtualRegister& vtr) { return std::popcount(vtr.mask); }

std::optional<std::string> VtrValueProblem(const VirtualRegister& vtr, int64_t value) {
  if (value >= 0 && static_cast<uint64_t>(value) <= vtr.mask) return std::nullopt;
  const int digits = (VtrWidthBits(vtr) + 3) / 4;
  char given[32];
  if (value < 0) {
    std::snprintf(given, sizeof given, "%lld", static_cast<long long>(value));
  } else {
    std::snprintf(given, sizeof given, "0x%llX", static_cast<unsigned long long>(value));
  }
  char text[160];
  std::snprintf(text, sizeof text, "%s does not fit %s, which is %d bits wide (0x%0*X-0x%0*X)", given,
                vtr.name.c_str(), VtrWidthBits(vtr), digits, 0u, digits, vtr.mask);
  return std::string(text);
}

}  // namespace agsi::host::program
