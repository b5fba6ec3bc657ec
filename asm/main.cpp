// agsi-asm: the 80C166-family assembler and disassembler.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "assembler.h"
#include "disassembly.h"
#include "intel_hex.h"
#include "lexer.h"
#include "output_files.h"
#include "reports.h"

namespace {

using namespace agsi::assembler;

constexpr int kExitFault = 1;
constexpr int kExitUsage = 2;

constexpr const char* kHelp = R"(Usage: agsi-asm [OPTIONS] SOURCE
       agsi-asm --disassemble FILE.hex [--from ADDRESS] [--count N]

Assembles an 80C166-family program (C166 instruction set with the C167's
EXTR, EXTP, EXTS, EXTPR, EXTSR and ATOMIC) into an Intel HEX file, or
disassembles one back into source that assembles to the same bytes.

Options:
  -o FILE              write the Intel HEX file to FILE (default: SOURCE
                       with the extension .hex)
  -l FILE              write a listing: address, bytes, line, source
  -m FILE              write a symbol map: one "NAME 0xADDRESS" a line
  --disassemble FILE   print the program of an Intel HEX file as source
  --from ADDRESS       the first address to disassemble (default: the
                       first byte of the file); numbers as in the source:
                       0A000h, 0xA000, 40960
  --count N            disassemble N lines at most
  -h, --help           print this help and exit
  --version            print the version and exit

Source lines: [LABEL:] [MNEMONIC|DIRECTIVE OPERANDS] [; comment].
Directives: ORG, DB, DW, DS, ALIGN, INCLUDE "file", NAME EQU value,
NAME SET value, NAME BIT word.bit. Names are case-insensitive.

Every fault is printed as FILE:LINE: message; then the exit status is 1
and no output file is written.
)";

std::optional<std::int64_t> NumberArgument(const char* text) {
  std::int64_t value = 0;
  std::string error;
  if (!ParseNumber(text, value, error)) return std::nullopt;
  return value;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "agsi-asm: %s\nTry 'agsi-asm --help'.\n", message.c_str());
  return kExitUsage;
}

int Disassemble(const std::string& path, const DisassemblyRange& range) {
  const std::optional<std::string> text = ReadFileFromDisk(path);
  if (!text) {
    std::fprintf(stderr, "%s: cannot read the file\n", path.c_str());
    return kExitFault;
  }
  const agsi::intel_hex::ReadResult hex = agsi::intel_hex::Read(*text);
  if (!hex.errors.empty()) {
    // The reader says "line N: message"; a file's faults read "FILE:N: message".
    for (const std::string& error : hex.errors) std::fprintf(stderr, "%s:%s\n", path.c_str(), error.substr(5).c_str());
    return kExitFault;
  }
  const DisassemblyText out = DisassembleImage(hex.image, range);
  if (!out.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), out.error.c_str());
    return kExitFault;
  }
  std::fwrite(out.text.data(), 1, out.text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : kExitFault;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source;
  std::string hexPath;
  std::string listingPath;
  std::string mapPath;
  std::string disassemblePath;
  DisassemblyRange range;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string text;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("agsi-asm %s\n", AGSI_ASM_VERSION);
      return 0;
    }
    if (arg == "-o" || arg == "-l" || arg == "-m" || arg == "--disassemble") {
      std::string& into = arg == "-o" ? hexPath : arg == "-l" ? listingPath : arg == "-m" ? mapPath : disassemblePath;
      if (!value(into)) return Usage(arg + " needs a file name");
    } else if (arg == "--from" || arg == "--count") {
      if (!value(text)) return Usage(arg + " needs a number");
      const std::optional<std::int64_t> number = NumberArgument(text.c_str());
      if (!number || *number < 0 || (arg == "--from" && *number >= kAddressSpaceEnd))
        return Usage("'" + text + "' is no valid " + (arg == "--from" ? "address" : "count"));
      if (arg == "--from") range.from = static_cast<std::uint32_t>(*number);
      if (arg == "--count") range.count = static_cast<std::size_t>(*number);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option '" + arg + "'");
    } else if (source.empty()) {
      source = arg;
    } else {
      return Usage("one source file only ('" + source + "' and '" + arg + "')");
    }
  }
  if (!disassemblePath.empty()) {
    if (!source.empty() || !hexPath.empty() || !listingPath.empty() || !mapPath.empty())
      return Usage("--disassemble takes no source file or outputs");
    return Disassemble(disassemblePath, range);
  }
  if (range.from || range.count) return Usage("--from and --count go with --disassemble");
  if (source.empty()) return Usage("no source file");
  if (hexPath.empty()) hexPath = std::filesystem::path(source).replace_extension(".hex").string();
  for (const std::string* out : {&hexPath, &listingPath, &mapPath}) {
    if (!out->empty() && std::filesystem::path(*out).lexically_normal() == std::filesystem::path(source).lexically_normal())
      return Usage("the output '" + *out + "' would overwrite the source");
  }

  const Assembly assembly = AssembleFile(source);
  if (!assembly.Ok()) {
    for (const Diagnostic& error : assembly.errors) std::fprintf(stderr, "%s\n", error.ToString().c_str());
    return kExitFault;
  }
  std::vector<PendingFile> outputs{{hexPath, agsi::intel_hex::Write(assembly.image)}};
  if (!listingPath.empty()) outputs.push_back({listingPath, FormatListing(assembly)});
  if (!mapPath.empty()) outputs.push_back({mapPath, FormatSymbolMap(assembly)});
  std::string error;
  if (!WriteAllOrNothing(outputs, error)) {
    std::fprintf(stderr, "agsi-asm: %s\n", error.c_str());
    return kExitFault;
  }
  return 0;
}
