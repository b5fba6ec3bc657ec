// The assembler's symbol map (agsi-asm -m): lines "NAME 0xADDRESS", '#'
// starting a comment line. It lets scripts name code by its labels
// (cpu.run_until("main_loop")) and lets the trace, the report and the
// debugger say where the program stands ("main_loop+4").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace agsi::host::program {

class SymbolMap {
 public:
  struct Symbol {
    std::string name;
    std::uint32_t address;
  };

  // Parses a map's text; every malformed line is an error "NAME:LINE: why".
  // A map that has errors is not used.
  static std::variant<SymbolMap, std::string> Parse(std::string_view source, std::string_view text);
  static std::variant<SymbolMap, std::string> ReadFile(const std::string& path);

  // Adds the symbols of another map; a name already known takes the new
  // address (the later map wins, as a rebuilt program's map should).
  void Merge(const SymbolMap& other);

  // The address of a name, found regardless of case (as the assembler
  // treats symbols).
  std::optional<std::uint32_t> Find(std::string_view name) const;

  // "main_loop", "main_loop+4" (offset in hex with 0x above 9): the nearest
  // symbol at or below the address in the same 64 KB segment and at most
  // kMaxOffset below it; "" when there is none. Constants of EQU share the
  // map with labels, so a far-away symbol says nothing and is not used.
  std::string Describe(std::uint32_t address) const;
  static constexpr std::uint32_t kMaxOffset = 0xFFF;

  bool Empty() const { return byAddress_.empty(); }
  std::size_t Size() const { return byAddress_.size(); }

 private:
  void Add(Symbol symbol);

  std::vector<Symbol> byAddress_;                   // ascending by address, then name
  std::map<std::string, std::uint32_t> byName_;     // upper-case name: address
};

}  // namespace agsi::host::program
