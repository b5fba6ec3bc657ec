// The assembler under fuzz: any text as a source file, with two include
// files held in memory (one of them including itself back). Every run
// ends; a refused program has faults, each a message at a line of a file
// of the run and nothing placed; an accepted one writes HEX text that the
// reader gives back as the same image, and its disassembly assembles back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "assembler.h"
#include "disassembly.h"
#include "fuzz_check.h"
#include "intel_hex.h"

namespace {

using namespace agsi::assembler;

std::optional<std::string> IncludedFile(const std::string& path) {
  if (path == "part.inc") return std::string("PART EQU 12h\n DB PART, 'x'\nlabel_in_part: NOP\n");
  if (path == "loop.inc") return std::string(" DW 1\n INCLUDE \"loop.inc\"\n");
  return std::nullopt;
}

bool SameImage(const agsi::intel_hex::Image& a, const agsi::intel_hex::Image& b) {
  if (a.chunks.size() != b.chunks.size()) return false;
  for (std::size_t i = 0; i < a.chunks.size(); ++i) {
    if (a.chunks[i].address != b.chunks[i].address || a.chunks[i].bytes != b.chunks[i].bytes) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Assembly assembly = AssembleText(text, "fuzz.asm", IncludedFile);
  if (!assembly.Ok()) {
    FUZZ_CHECK(assembly.errors.size() <= kMaxErrors + 1, "%zu faults reported", assembly.errors.size());
    for (const Diagnostic& error : assembly.errors) {
      FUZZ_CHECK(!error.message.empty(), "a fault without a message at %s:%zu", error.file.c_str(), error.line);
      FUZZ_CHECK(error.line >= 1, "a fault without a line: %s", error.ToString().c_str());
      FUZZ_CHECK(error.file == "fuzz.asm" || error.file == "part.inc" || error.file == "loop.inc",
                 "a fault in an unknown file: %s", error.ToString().c_str());
    }
    FUZZ_CHECK(assembly.image.chunks.empty(), "a refused program placed bytes");
    return 0;
  }
  const agsi::intel_hex::ReadResult hex = agsi::intel_hex::Read(agsi::intel_hex::Write(assembly.image));
  FUZZ_CHECK(hex.errors.empty(), "our HEX text is refused by our reader: %s", hex.errors.front().c_str());
  FUZZ_CHECK(SameImage(hex.image, assembly.image), "the HEX text reads back as another image");

  const DisassemblyText listing = DisassembleImage(assembly.image, {});
  FUZZ_CHECK(listing.error.empty(), "disassembly refused: %s", listing.error.c_str());
  const Assembly again = AssembleText(listing.text, "disassembly.asm", IncludedFile);
  FUZZ_CHECK(again.Ok(), "the disassembly does not assemble: %s\n%s", again.errors.front().ToString().c_str(),
             listing.text.c_str());
  FUZZ_CHECK(SameImage(again.image, assembly.image), "the disassembly assembles to other bytes:\n%s",
             listing.text.c_str());
  return 0;
}
