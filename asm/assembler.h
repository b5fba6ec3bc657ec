// The assembler: runs the statements of a loaded source through passes
// until every label keeps its address, encoding the instructions through
// the instruction table, and gives the program image, the listing, the
// symbols and every fault found.
//
// Passes: in the first, a symbol that a later statement defines is not yet
// known, and the encoder reserves the longest form for it; each further
// pass uses the values of the pass before, so forms can shrink and labels
// move. When a pass ends with every symbol's value equal to the pass
// before, its output is final; after kMaxPasses without that the program
// is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intel_hex.h"
#include "source.h"

namespace agsi::assembler {

constexpr int kMaxPasses = 12;
// A run stops collecting faults after this many (a note says so).
constexpr std::size_t kMaxErrors = 200;
// The 24-bit address space of the 80C166 family.
constexpr std::int64_t kAddressSpaceEnd = 0x1000000;

enum class SymbolKind : std::uint8_t { kLabel, kEqu, kSet, kBit };

struct SymbolEntry {
  std::string name;  // as first written
  SymbolKind kind = SymbolKind::kLabel;
  std::int64_t value = 0;  // a BIT symbol: its word's address
  std::uint8_t bit = 0;    // a BIT symbol: its bit number
};

// One source line in the listing.
struct ListingRow {
  std::size_t file = 0;
  std::size_t line = 0;
  std::string_view text;
  std::optional<std::uint32_t> address;  // where the line's bytes or label go
  std::optional<std::int64_t> value;     // what EQU or SET gave
  std::vector<std::uint8_t> bytes;
};

struct Assembly {
  Source source;  // the text the listing points into
  intel_hex::Image image;
  std::vector<ListingRow> listing;
  std::vector<SymbolEntry> symbols;  // by name
  std::vector<Diagnostic> errors;
  int passes = 0;

  bool Ok() const { return errors.empty(); }
};

Assembly Assemble(Source source);
Assembly AssembleFile(const std::string& path, const FileReader& reader = ReadFileFromDisk);
Assembly AssembleText(std::string text, const std::string& name = "<text>",
                      const FileReader& reader = ReadFileFromDisk);

}  // namespace agsi::assembler
