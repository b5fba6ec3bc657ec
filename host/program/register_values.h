// Values that a user gives a virtual register, in the main window or with
// vtr.set: a value wider than the register is refused with its width, never
// cut to fit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace agsi::host {
struct VirtualRegister;
}

namespace agsi::host::program {

// The register's width in bits (8, 16 or 32).
int VtrWidthBits(const VirtualRegister& vtr);
// Why the value does not fit the register ("0x1FF does not fit LED3, which
// is 8 bits wide (0x00-0xFF)"), or nullopt when it fits.
std::optional<std::string> VtrValueProblem(const VirtualRegister& vtr, int64_t value);

}  // namespace agsi::host::program
