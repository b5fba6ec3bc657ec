// Intel HEX files: the writer the assembler uses and the reader the CPU
// core loads programs with. Records 00 (data), 01 (end of file), 02
// (extended segment address), 03 (start segment address), 04 (extended
// linear address) and 05 (start linear address) are read; the writer uses
// 00, 01, 04 (whenever the upper 16 address bits change, so images above
// 64 KB come out right) and 05.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agsi::intel_hex {

// A run of bytes at consecutive addresses.
struct Chunk {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> bytes;
};

// A program image: chunks in ascending address order, none overlapping
// another or directly following it (such chunks are one chunk).
struct Image {
  std::vector<Chunk> chunks;
  std::optional<std::uint32_t> startAddress;

  // The byte at `address`, if the image holds one.
  std::optional<std::uint8_t> ByteAt(std::uint32_t address) const;
};

// Sorts pieces by address and joins touching ones into the chunks of an
// image. Pieces must not overlap (the caller has checked).
Image JoinPieces(std::vector<Chunk> pieces);

// The image as Intel HEX text, `bytesPerRecord` data bytes a record at most.
std::string Write(const Image& image, std::size_t bytesPerRecord = 16);

struct ReadResult {
  Image image;
  // "line N: message", one for every fault found; an image read with
  // errors is not to be used.
  std::vector<std::string> errors;
};

// Reads Intel HEX text. Malformed lines, bad checksums, unknown record
// types, data after the end record, a missing end record and bytes given
// twice are errors, each with its line number.
ReadResult Read(std::string_view text);

}  // namespace agsi::intel_hex
