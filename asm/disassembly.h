// A program image written back as assembler source: an ORG before each
// run of bytes, then one line per instruction
//         MOV R0, #1234h                   ; 00A000  E6 F0 34 12
// and a DB line for bytes that are no instruction (with the reason), so
// that the text assembles back to the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "intel_hex.h"

namespace agsi::assembler {

struct DisassemblyRange {
  std::optional<std::uint32_t> from;  // default: the image's first byte
  std::optional<std::size_t> count;   // lines at most; default: to the end
};

struct DisassemblyText {
  std::string text;
  std::string error;  // e.g. the start address holds no byte
};

DisassemblyText DisassembleImage(const intel_hex::Image& image, const DisassemblyRange& range);

}  // namespace agsi::assembler
