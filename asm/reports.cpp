#include "reports.h"

#include <algorithm>
#include <cstdio>

namespace agsi::assembler {
namespace {

constexpr std::size_t kBytesPerRow = 4;

void AppendRow(std::string& out, const char* address, const std::uint8_t* bytes, std::size_t count,
               const ListingRow* source) {
  char text[64];
  std::snprintf(text, sizeof text, "%-8s ", address);
  out += text;
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, i == 0 ? "%02X" : " %02X", static_cast<unsigned>(bytes[i]));
    hex += text;
  }
  if (source == nullptr) {
    out += hex;
    out += '\n';
    return;
  }
  std::snprintf(text, sizeof text, "%-12s %5zu  ", hex.c_str(), source->line);
  out += text;
  out += source->text;
  out += '\n';
}

}  // namespace

std::string FormatListing(const Assembly& assembly) {
  std::string out = "ADDRESS  BYTES        LINE  SOURCE\n";
  std::size_t file = SIZE_MAX;
  for (const ListingRow& row : assembly.listing) {
    if (row.file != file) {
      file = row.file;
      out += "; " + assembly.source.files[file] + "\n";
    }
    char address[32] = "";
    if (row.value) {
      if (*row.value < 0) {
        std::snprintf(address, sizeof address, "=-%llX", static_cast<unsigned long long>(-(*row.value + 1)) + 1);
      } else {
        std::snprintf(address, sizeof address, "=%06llX", static_cast<unsigned long long>(*row.value));
      }
    } else if (row.address) {
      std::snprintf(address, sizeof address, "%06X", static_cast<unsigned>(*row.address));
    }
    const std::size_t first = std::min(row.bytes.size(), kBytesPerRow);
    AppendRow(out, address, row.bytes.data(), first, &row);
    for (std::size_t done = first; done < row.bytes.size(); done += kBytesPerRow) {
      std::snprintf(address, sizeof address, "%06X", static_cast<unsigned>(*row.address + done));
      AppendRow(out, address, row.bytes.data() + done, std::min(kBytesPerRow, row.bytes.size() - done), nullptr);
    }
  }
  return out;
}

std::string FormatSymbolMap(const Assembly& assembly) {
  std::vector<const SymbolEntry*> listed;
  for (const SymbolEntry& symbol : assembly.symbols) {
    if (symbol.kind != SymbolKind::kBit && symbol.value >= 0 && symbol.value < kAddressSpaceEnd)
      listed.push_back(&symbol);
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](const SymbolEntry* a, const SymbolEntry* b) { return a->value < b->value; });
  std::string out = "# agsi-asm symbol map: NAME ADDRESS (hexadecimal), by address\n";
  char text[32];
  for (const SymbolEntry* symbol : listed) {
    std::snprintf(text, sizeof text, " 0x%06llX\n", static_cast<unsigned long long>(symbol->value));
    out += symbol->name;
    out += text;
  }
  return out;
}

}  // namespace agsi::assembler
