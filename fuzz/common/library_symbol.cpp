#include "library_symbol.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace agsi::fuzz {

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "fuzz set-up: %s\n", message.c_str());
  std::abort();
}

std::vector<char> ReadWholeFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail(std::string(path) + ": cannot read the library file");
  return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

template <typename T>
T At(const std::vector<char>& image, std::size_t offset) {
  T value{};
  if (offset + sizeof(T) > image.size()) Fail("library file truncated");
  std::memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

// The value (offset from the load base) of a symbol in the file's full
// symbol table, which keeps hidden and local symbols unless stripped.
std::size_t SymbolValue(const std::vector<char>& image, const char* path, const char* symbol) {
  const auto header = At<Elf64_Ehdr>(image, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    Fail(std::string(path) + ": not a 64-bit ELF file");
  }
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const auto table = At<Elf64_Shdr>(image, header.e_shoff + i * header.e_shentsize);
    if (table.sh_type != SHT_SYMTAB) continue;
    const auto strings = At<Elf64_Shdr>(image, header.e_shoff + table.sh_link * header.e_shentsize);
    for (std::size_t s = 0; s < table.sh_size / sizeof(Elf64_Sym); ++s) {
      const auto entry = At<Elf64_Sym>(image, table.sh_offset + s * sizeof(Elf64_Sym));
      const std::size_t name = strings.sh_offset + entry.st_name;
      if (name < image.size() && std::strcmp(image.data() + name, symbol) == 0) return entry.st_value;
    }
  }
  Fail(std::string(path) + ": no symbol " + symbol + " (stripped?)");
}

}  // namespace

const void* FindLibraryObject(const void* anyFunction, const char* symbol) {
  Dl_info info{};
  if (dladdr(anyFunction, &info) == 0 || info.dli_fname == nullptr) Fail("address lies in no loaded library");
  const std::vector<char> image = ReadWholeFile(info.dli_fname);
  return static_cast<const char*>(info.dli_fbase) + SymbolValue(image, info.dli_fname, symbol);
}

}  // namespace agsi::fuzz
