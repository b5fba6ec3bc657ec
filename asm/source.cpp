#include "source.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace agsi::assembler {
namespace {

// INCLUDE nesting deeper than this is taken for a runaway.
constexpr std::size_t kMaxIncludeDepth = 32;

struct DirectiveName {
  std::string_view word;
  StatementKind kind;
};
constexpr DirectiveName kDirectives[] = {
    {"ORG", StatementKind::kOrg}, {"DB", StatementKind::kDb},       {"DW", StatementKind::kDw},
    {"DS", StatementKind::kDs},   {"ALIGN", StatementKind::kAlign},
};
constexpr std::string_view kDefiningWords[] = {"EQU", "SET", "BIT"};

std::optional<StatementKind> DirectiveKind(std::string_view word) {
  for (const DirectiveName& d : kDirectives) {
    if (EqualsNoCase(word, d.word)) return d.kind;
  }
  return std::nullopt;
}

bool IsDefiningWord(std::string_view word) {
  for (std::string_view w : kDefiningWords) {
    if (EqualsNoCase(word, w)) return true;
  }
  return false;
}

class Loader {
 public:
  Loader(Source& source, const FileReader& reader) : source_(source), reader_(reader) {}

  void LoadFile(const std::string& path, const Diagnostic* includedFrom) {
    if (includedFrom == nullptr) path_ = path;
    const std::string key = Canonical(path);
    for (const std::string& open : openFiles_) {
      if (open == key) {
        Report(includedFrom, "include cycle: '" + path + "' is already being read");
        return;
      }
    }
    if (openFiles_.size() >= kMaxIncludeDepth) {
      Report(includedFrom, "includes nested deeper than " + std::to_string(kMaxIncludeDepth));
      return;
    }
    std::optional<std::string> text = reader_(path);
    if (!text) {
      Report(includedFrom, "cannot read '" + path + "'");
      return;
    }
    LoadText(std::move(*text), path, key);
  }

  void LoadText(std::string text, const std::string& name, const std::string& key) {
    openFiles_.push_back(key);
    const std::size_t file = source_.files.size();
    source_.files.push_back(name);
    source_.texts.push_back(std::move(text));
    const std::string_view all = source_.texts.back();
    std::size_t start = 0;
    std::size_t lineNumber = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\n', start);
      if (end == std::string_view::npos) end = all.size();
      ++lineNumber;
      ParseLine(file, lineNumber, all.substr(start, end - start), name);
      start = end + 1;
    }
    openFiles_.pop_back();
  }

 private:
  static std::string Canonical(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
  }

  void Report(const Diagnostic* at, std::string message) {
    if (at != nullptr) {
      source_.errors.push_back({at->file, at->line, std::move(message), at->sequence});
    } else {
      source_.errors.push_back({path_, 0, std::move(message), 0});
    }
  }

  // A fault of the statement being read, which goes next into the list.
  void Error(std::size_t file, std::size_t line, std::string message) {
    source_.errors.push_back({source_.files[file], line, std::move(message), source_.statements.size()});
  }

  void ParseLine(std::size_t file, std::size_t lineNumber, std::string_view line, const std::string& fileName) {
    Statement statement;
    statement.file = file;
    statement.line = lineNumber;
    statement.text = line;
    if (!line.empty() && line.back() == '\r') statement.text.remove_suffix(1);
    LexResult lexed = Tokenize(line);
    if (!lexed.error.empty()) {
      Error(file, lineNumber, lexed.error);
      source_.statements.push_back(std::move(statement));
      return;
    }
    std::vector<Token>& tokens = lexed.tokens;
    std::size_t pos = 0;
    if (tokens.size() >= 2 && tokens[0].kind == TokenKind::kIdentifier && IsPunct(tokens[1], ":")) {
      statement.label = tokens[0].spelling;
      pos = 2;
    }
    if (pos < tokens.size()) {
      if (tokens[pos].kind != TokenKind::kIdentifier) {
        Error(file, lineNumber, "'" + std::string(tokens[pos].spelling) + "' where a mnemonic or directive was expected");
        statement.label = {};
        source_.statements.push_back(std::move(statement));
        return;
      }
      if (pos + 1 < tokens.size() && tokens[pos + 1].kind == TokenKind::kIdentifier &&
          IsDefiningWord(tokens[pos + 1].spelling)) {
        if (!statement.label.empty()) {
          Error(file, lineNumber, "a label cannot stand before " + Upper(tokens[pos + 1].spelling));
          statement.label = {};
          source_.statements.push_back(std::move(statement));
          return;
        }
        statement.name = tokens[pos].spelling;
        ++pos;
        const std::string word = Upper(tokens[pos].spelling);
        statement.kind = word == "EQU" ? StatementKind::kEqu : word == "SET" ? StatementKind::kSet : StatementKind::kBit;
      } else if (EqualsNoCase(tokens[pos].spelling, "INCLUDE")) {
        Include(statement, tokens, pos + 1, fileName);
        return;
      } else if (std::optional<StatementKind> kind = DirectiveKind(tokens[pos].spelling)) {
        statement.kind = *kind;
      } else {
        statement.kind = StatementKind::kInstruction;
      }
      statement.mnemonic = tokens[pos].spelling;
      ++pos;
      if (!SplitOperands(statement, tokens, pos)) {
        statement.kind = StatementKind::kNone;
        statement.label = {};
        statement.name = {};
      }
    }
    source_.statements.push_back(std::move(statement));
  }

  // Splits the operands at commas that are outside () and []; false (with
  // the error reported) on an empty operand or unbalanced brackets.
  bool SplitOperands(Statement& statement, std::vector<Token>& tokens, std::size_t pos) {
    if (pos == tokens.size()) return true;
    int depth = 0;
    Operand current;
    for (; pos < tokens.size(); ++pos) {
      Token& token = tokens[pos];
      if (IsPunct(token, "(") || IsPunct(token, "[")) ++depth;
      if (IsPunct(token, ")") || IsPunct(token, "]")) --depth;
      if (depth < 0) {
        Error(statement.file, statement.line, "'" + std::string(token.spelling) + "' without its opening bracket");
        return false;
      }
      if (depth == 0 && IsPunct(token, ",")) {
        if (current.empty()) {
          Error(statement.file, statement.line, "empty operand");
          return false;
        }
        statement.operands.push_back(std::move(current));
        current.clear();
        continue;
      }
      current.push_back(std::move(token));
    }
    if (depth != 0) {
      Error(statement.file, statement.line, "bracket not closed");
      return false;
    }
    if (current.empty()) {
      Error(statement.file, statement.line, "empty operand");
      return false;
    }
    statement.operands.push_back(std::move(current));
    return true;
  }

  void Include(Statement& statement, const std::vector<Token>& tokens, std::size_t pos, const std::string& fileName) {
    const Diagnostic here{source_.files[statement.file], statement.line, {}, source_.statements.size()};
    // The INCLUDE line itself shows in the listing; its label, if any, is
    // defined before the included lines.
    source_.statements.push_back(statement);
    if (pos + 1 != tokens.size() || tokens[pos].kind != TokenKind::kString) {
      Report(&here, "INCLUDE takes one quoted file name");
      return;
    }
    const std::string& name = tokens[pos].text;
    std::filesystem::path target(name);
    if (target.is_relative()) target = std::filesystem::path(fileName).parent_path() / target;
    LoadFile(target.lexically_normal().string(), &here);
  }

  Source& source_;
  const FileReader& reader_;
  std::vector<std::string> openFiles_;
  std::string path_;  // the main file, named by faults that have no line
};

}  // namespace

bool IsDirective(std::string_view word) {
  return DirectiveKind(word).has_value() || IsDefiningWord(word) || EqualsNoCase(word, "INCLUDE");
}

std::optional<std::string> ReadFileFromDisk(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return std::move(text).str();
}

Source LoadSource(const std::string& path, const FileReader& reader) {
  Source source;
  Loader loader(source, reader);
  loader.LoadFile(path, nullptr);
  return source;
}

Source LoadSourceText(std::string text, const std::string& name, const FileReader& reader) {
  Source source;
  Loader loader(source, reader);
  loader.LoadText(std::move(text), name, name);
  return source;
}

}  // namespace agsi::assembler
