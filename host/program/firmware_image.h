// The program that `--firmware FILE.hex` names: an Intel HEX file read and
// checked before anything of it reaches the simulated memory. Every fault
// is an error that names the file (and the line, where the file has one):
// a file that cannot be read, a malformed record, a bad checksum, bytes
// given twice, data beyond the chip's 24-bit address space, a file with no
// data at all. A program is loaded whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "intel_hex.h"

namespace agsi::host::program {

struct FirmwareError {
  std::string message;  // one or more lines, each starting with the file's name
};

// The image of the file at `path`, or what is wrong with it.
std::variant<intel_hex::Image, FirmwareError> ReadFirmwareFile(const std::string& path);

// The same for text already read; `name` is used in the messages.
std::variant<intel_hex::Image, FirmwareError> ReadFirmwareText(const std::string& name, std::string_view text);

// The number of data bytes of an image.
std::uint64_t ImageSize(const intel_hex::Image& image);

}  // namespace agsi::host::program
