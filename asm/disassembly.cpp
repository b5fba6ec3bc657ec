#include "disassembly.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "assembler_interface.h"

namespace agsi::assembler {
namespace {

constexpr std::size_t kMaxInstructionBytes = 4;
constexpr int kTextColumn = 40;

void AppendLine(std::string& out, const std::string& text, std::uint32_t address, const std::uint8_t* bytes,
                std::size_t count, const std::string& note) {
  std::string line = "        " + text;
  if (line.size() < static_cast<std::size_t>(kTextColumn)) line.resize(kTextColumn, ' ');
  char field[16];
  std::snprintf(field, sizeof field, " ; %06X ", static_cast<unsigned>(address));
  line += field;
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(field, sizeof field, " %02X", static_cast<unsigned>(bytes[i]));
    line += field;
  }
  if (!note.empty()) line += "  " + note;
  out += line;
  out += '\n';
}

// A number as the disassembler writes numbers: hexadecimal with an H, a
// leading 0 where the first digit is a letter (8Bh, 0FFh, 0A000h, 0h).
std::string HexLiteral(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return (text[0] >= 'A' ? "0" : "") + std::string(text) + "h";
}

std::string DataLine(const std::uint8_t* bytes, std::size_t count) {
  std::string text = "DB ";
  for (std::size_t i = 0; i < count; ++i) {
    text += i == 0 ? "" : ", ";
    text += HexLiteral(bytes[i]);
  }
  return text;
}

}  // namespace

DisassemblyText DisassembleImage(const intel_hex::Image& image, const DisassemblyRange& range) {
  DisassemblyText result;
  std::size_t lines = 0;
  const std::size_t limit = range.count.value_or(SIZE_MAX);
  bool started = !range.from.has_value();
  if (range.from && !image.ByteAt(*range.from)) {
    char text[64];
    std::snprintf(text, sizeof text, "the image holds no byte at 0x%06X", static_cast<unsigned>(*range.from));
    result.error = text;
    return result;
  }
  for (const intel_hex::Chunk& chunk : image.chunks) {
    std::size_t offset = 0;
    if (!started) {
      if (*range.from < chunk.address || *range.from - chunk.address >= chunk.bytes.size()) continue;
      offset = *range.from - chunk.address;
      started = true;
    }
    if (lines >= limit) break;
    result.text += "        ORG " + HexLiteral(chunk.address + static_cast<std::uint32_t>(offset)) + "\n";
    while (offset < chunk.bytes.size() && lines < limit) {
      const std::uint32_t address = chunk.address + static_cast<std::uint32_t>(offset);
      const std::uint8_t* bytes = chunk.bytes.data() + offset;
      const std::size_t available = std::min(kMaxInstructionBytes, chunk.bytes.size() - offset);
      std::size_t used = 0;
      if (address % 2 != 0) {
        used = 1;  // instructions sit at even addresses
        AppendLine(result.text, DataLine(bytes, used), address, bytes, used, "(odd address)");
      } else {
        const isa::Disassembly one = isa::DisassembleOne(std::span<const std::uint8_t>(bytes, available), address);
        if (one.length > 0 && one.length <= available) {
          used = one.length;
          AppendLine(result.text, one.text, address, bytes, used, {});
        } else {
          used = std::min<std::size_t>(2, available);
          AppendLine(result.text, DataLine(bytes, used), address, bytes, used, "(" + one.text + ")");
        }
      }
      offset += used;
      ++lines;
    }
  }
  return result;
}

}  // namespace agsi::assembler
