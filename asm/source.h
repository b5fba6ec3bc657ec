// The source of a program: its files, read once with every INCLUDE
// expanded in place, each line split into a statement. Faults found here
// (unreadable files, include cycles, malformed lines) are kept as
// diagnostics; the passes then work on the statements alone.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.h"

namespace agsi::assembler {

// One fault, reported as "FILE:LINE: message".
struct Diagnostic {
  std::string file;
  std::size_t line = 0;
  std::string message;
  // The statement it belongs to, by position in the program with its
  // includes, so that a run reports its faults in source order.
  std::size_t sequence = 0;

  // Line 0: the fault concerns the file as a whole (it cannot be read).
  std::string ToString() const {
    return line == 0 ? file + ": " + message : file + ":" + std::to_string(line) + ": " + message;
  }
};

enum class StatementKind : std::uint8_t {
  kNone,         // empty, a comment, a lone label, or a line in error
  kInstruction,  // a mnemonic and its operands
  kOrg,          // ORG address
  kDb,           // DB bytes and strings
  kDw,           // DW words and strings
  kDs,           // DS count: reserve bytes
  kAlign,        // ALIGN n: next address a multiple of n (a power of two)
  kEqu,          // NAME EQU value: fixed
  kSet,          // NAME SET value: may be set again further down
  kBit,          // NAME BIT word.bit: a bit symbol
};

using Operand = std::vector<Token>;

struct Statement {
  std::size_t file = 0;  // index into Source::files
  std::size_t line = 0;  // 1-based
  std::string_view text;  // the whole line, for the listing
  std::string_view label;  // "NAME:" at the start, or empty
  std::string_view name;   // the NAME of EQU, SET and BIT
  StatementKind kind = StatementKind::kNone;
  std::string_view mnemonic;
  std::vector<Operand> operands;  // split at the commas outside brackets
};

struct Source {
  std::vector<std::string> files;  // names as diagnostics give them
  std::deque<std::string> texts;   // the files' contents; statements point into them
  std::vector<Statement> statements;
  std::vector<Diagnostic> errors;
};

// Reads a file by path; nullopt when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The reader of the file system.
std::optional<std::string> ReadFileFromDisk(const std::string& path);

// Loads `path` and what it includes. An INCLUDE "name" is found relative to
// the folder of the file that holds it.
Source LoadSource(const std::string& path, const FileReader& reader);

// Loads a program held in memory under the name `name`; INCLUDE reads
// through `reader`.
Source LoadSourceText(std::string text, const std::string& name, const FileReader& reader);

// Whether `word` names a directive (case-insensitive).
bool IsDirective(std::string_view word);

}  // namespace agsi::assembler
