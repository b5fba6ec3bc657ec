#include "symbol_map.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "memory_map.h"

namespace agsi::host::program {
namespace {

std::string Upper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.remove_suffix(1);
  return text;
}

std::optional<std::uint32_t> ParseAddress(std::string_view text) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  text.remove_prefix(2);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || value >= kMemorySize) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool ValidName(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) != 0) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '?' || c == '@' || c == '.';
  });
}

void SortByAddress(std::vector<SymbolMap::Symbol>& symbols) {
  std::stable_sort(symbols.begin(), symbols.end(), [](const SymbolMap::Symbol& a, const SymbolMap::Symbol& b) {
    return a.address != b.address ? a.address < b.address : a.name < b.name;
  });
}

}  // namespace

std::variant<SymbolMap, std::string> SymbolMap::Parse(std::string_view source, std::string_view text) {
  SymbolMap map;
  std::string errors;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n');
    const std::string_view line = Trim(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find_first_of(" \t");
    const std::string_view name = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
    const std::optional<std::uint32_t> address = ParseAddress(rest);
    auto fault = [&](const std::string& why) {
      errors += std::string(source) + ":" + std::to_string(lineNumber) + ": " + why + "\n";
    };
    if (!ValidName(name)) {
      fault("not a symbol name: '" + std::string(name) + "'");
    } else if (!address) {
      fault("'" + std::string(name) + "' needs an address 0x000000 to 0xFFFFFF, not '" + std::string(rest) + "'");
    } else if (map.Find(name)) {
      fault("'" + std::string(name) + "' is given twice");
    } else {
      map.Add({std::string(name), *address});
    }
  }
  if (!errors.empty()) {
    errors.pop_back();
    return errors;
  }
  SortByAddress(map.byAddress_);
  return map;
}

std::variant<SymbolMap, std::string> SymbolMap::ReadFile(const std::string& path) {
  std::error_code noFile;
  if (std::filesystem::is_directory(path, noFile)) return "the symbol map " + path + " is a folder";
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read the symbol map " + path + ": " + std::strerror(errno);
  std::ostringstream text;
  text << file.rdbuf();
  return Parse(path, text.str());
}

void SymbolMap::Add(Symbol symbol) {
  byName_[Upper(symbol.name)] = symbol.address;
  byAddress_.push_back(std::move(symbol));
}

void SymbolMap::Merge(const SymbolMap& other) {
  for (const Symbol& symbol : other.byAddress_) {
    const std::string key = Upper(symbol.name);
    if (byName_.contains(key)) std::erase_if(byAddress_, [&](const Symbol& known) { return Upper(known.name) == key; });
    Add(symbol);
  }
  SortByAddress(byAddress_);
}

std::optional<std::uint32_t> SymbolMap::Find(std::string_view name) const {
  const auto found = byName_.find(Upper(name));
  if (found == byName_.end()) return std::nullopt;
  return found->second;
}

std::string SymbolMap::Describe(std::uint32_t address) const {
  auto after = std::upper_bound(byAddress_.begin(), byAddress_.end(), address,
                                [](std::uint32_t a, const Symbol& symbol) { return a < symbol.address; });
  if (after == byAddress_.begin()) return {};
  // Of several names at one address the first by name is taken, so the
  // text does not depend on the order of the map's lines.
  const std::uint32_t at = std::prev(after)->address;
  const Symbol& symbol = *std::find_if(byAddress_.begin(), after, [at](const Symbol& s) { return s.address == at; });
  const std::uint32_t offset = address - symbol.address;
  if (offset > kMaxOffset || (address >> 16) != (symbol.address >> 16)) return {};
  if (offset == 0) return symbol.name;
  char text[16];
  std::snprintf(text, sizeof text, offset > 9 ? "+0x%X" : "+%u", offset);
  return symbol.name + text;
}

}  // namespace agsi::host::program
