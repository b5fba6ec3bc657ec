#include "assembler.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "assembler_interface.h"
#include "expression.h"
#include "operand_parser.h"

namespace agsi::assembler {
namespace {

// The encoder's longest form, used for the size of an instruction whose
// form cannot be found while values are still moving.
constexpr std::uint8_t kLongestInstruction = 4;

struct Symbol {
  SymbolKind kind = SymbolKind::kLabel;
  std::int64_t value = 0;
  std::uint8_t bit = 0;
  bool known = true;  // false: its value depends on a fault or a symbol not yet seen
  std::size_t statement = 0;
  // A BIT symbol of a GPR (R3.5): reg, and `value` unused.
  bool registerBit = false;
  std::uint8_t reg = 0;

  bool SameValue(const Symbol& other) const {
    return kind == other.kind && value == other.value && bit == other.bit && known == other.known &&
           registerBit == other.registerBit && reg == other.reg;
  }
};
using SymbolTable = std::unordered_map<std::string, Symbol>;

std::string Hex24(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%06llX", static_cast<unsigned long long>(value));
  return text;
}

bool SameTable(const SymbolTable& a, const SymbolTable& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, symbol] : a) {
    auto it = b.find(name);
    if (it == b.end() || !symbol.SameValue(it->second)) return false;
  }
  return true;
}

class Pass {
 public:
  Pass(const Source& source, int number, const SymbolTable* previous)
      : source_(source), number_(number), previous_(previous) {
    expression_.lookup = [this](std::string_view name) { return Lookup(name); };
    operandContext_.expression = &expression_;
    operandContext_.findBit = [this](std::string_view name, std::string& error) { return FindBit(name, error); };
  }

  void Run() {
    rows_.reserve(source_.statements.size());
    if (previous_ != nullptr) symbols_.reserve(previous_->size());
    for (std::size_t i = 0; i < source_.statements.size(); ++i) Do(i);
  }

  SymbolTable& symbols() { return symbols_; }
  std::vector<Diagnostic>& errors() { return errors_; }
  std::vector<ListingRow>& rows() { return rows_; }

 private:
  void Error(const Statement& statement, std::string message) {
    errors_.push_back({source_.files[statement.file], statement.line, std::move(message), current_});
  }

  SymbolValue Lookup(std::string_view name) {
    SymbolValue out;
    if (RegisterNamed(name)) {
      out.error = "register " + std::string(name) + " where a value was expected";
      return out;
    }
    if (ConditionCode(name)) {
      out.error = "condition " + std::string(name) + " where a value was expected";
      return out;
    }
    const std::string key = Upper(name);
    const Symbol* symbol = nullptr;
    if (auto it = symbols_.find(key); it != symbols_.end()) {
      // Defined above in this pass. Without a value only after a fault
      // that this pass has reported (or, in the first, a forward reference).
      symbol = &it->second;
    } else if (const isa::ChipRegister* chip = isa::FindChipRegister(name)) {
      out.defined = true;
      out.value = Value{chip->address, true};
      return out;
    } else if (previous_ != nullptr) {
      if (auto prev = previous_->find(key); prev != previous_->end()) {
        symbol = &prev->second;
        if (!symbol->known) {
          out.error = NoValue(name);
          return out;
        }
      }
    }
    if (symbol == nullptr) {
      if (number_ == 1) {  // perhaps defined further down
        out.defined = true;
        out.value = Value{0, false};
        return out;
      }
      out.error = "undefined symbol '" + std::string(name) + "'";
      return out;
    }
    if (symbol->kind == SymbolKind::kBit) {
      out.error = "'" + std::string(name) + "' is a bit, usable only as a whole operand";
      return out;
    }
    out.defined = true;
    out.value = Value{symbol->known ? symbol->value : 0, symbol->known};
    return out;
  }

  // A symbol used ahead of its definition that has no value even after the
  // first pass: its definition refers back to it, or has a fault.
  static std::string NoValue(std::string_view name) {
    return "'" + std::string(name) + "' has no value (its definition depends on itself or has a fault)";
  }

  std::optional<isa::Operand> FindBit(std::string_view name, std::string& error) const {
    const std::string key = Upper(name);
    const Symbol* symbol = nullptr;
    bool ahead = false;
    if (auto it = symbols_.find(key); it != symbols_.end()) {
      symbol = &it->second;
    } else if (previous_ != nullptr) {
      if (auto prev = previous_->find(key); prev != previous_->end()) symbol = &prev->second;
      ahead = true;
    }
    if (symbol == nullptr || symbol->kind != SymbolKind::kBit) return std::nullopt;
    if (ahead && !symbol->known) {
      error = NoValue(name);
      return std::nullopt;
    }
    isa::Operand bit;
    bit.syntax = symbol->registerBit ? isa::OperandSyntax::kRegisterBit : isa::OperandSyntax::kBit;
    bit.reg = symbol->reg;
    bit.value = symbol->value;
    bit.bit = symbol->bit;
    bit.known = symbol->known;
    return bit;
  }

  void Define(const Statement& statement, std::string_view name, Symbol symbol) {
    if (IsReservedWord(name) || IsDirective(name) || isa::IsMnemonic(name) || isa::FindChipRegister(name) != nullptr) {
      Error(statement, "'" + std::string(name) + "' is a reserved name");
      return;
    }
    const std::string key = Upper(name);
    auto [it, inserted] = symbols_.try_emplace(key, symbol);
    if (inserted) return;
    if (it->second.kind == SymbolKind::kSet && symbol.kind == SymbolKind::kSet) {
      it->second = symbol;
      return;
    }
    const Statement& first = source_.statements[it->second.statement];
    Error(statement, "'" + std::string(name) + "' is already defined at " + source_.files[first.file] + ":" +
                         std::to_string(first.line));
  }

  bool Evaluate(const Statement& statement, const Operand& tokens, Value& value) {
    std::string error;
    if (EvaluateAll(tokens, expression_, value, error)) return true;
    Error(statement, error);
    return false;
  }

  void Do(std::size_t index) {
    current_ = index;
    const Statement& statement = source_.statements[index];
    expression_.currentAddress = address_;
    ListingRow row;
    row.file = statement.file;
    row.line = statement.line;
    row.text = statement.text;
    if (!statement.label.empty()) {
      Define(statement, statement.label, Symbol{SymbolKind::kLabel, address_, 0, true, index});
      row.address = static_cast<std::uint32_t>(address_);
    }
    switch (statement.kind) {
      case StatementKind::kNone:
        break;
      case StatementKind::kInstruction:
        Instruction(statement, row);
        break;
      case StatementKind::kDb:
      case StatementKind::kDw:
        Data(statement, row);
        break;
      case StatementKind::kOrg:
      case StatementKind::kDs:
      case StatementKind::kAlign:
        Placement(statement, row);
        break;
      case StatementKind::kEqu:
      case StatementKind::kSet:
        Assignment(statement, index, row);
        break;
      case StatementKind::kBit:
        BitDefinition(statement, index);
        break;
    }
    rows_.push_back(std::move(row));
  }

  bool OperandCount(const Statement& statement, std::size_t want) {
    if (statement.operands.size() == want) return true;
    Error(statement, Upper(statement.mnemonic) + " takes " + std::to_string(want) + " operand" +
                         (want == 1 ? "" : "s") + ", not " + std::to_string(statement.operands.size()));
    return false;
  }

  void Advance(const Statement& statement, std::int64_t count) {
    address_ += count;
    if (address_ > kAddressSpaceEnd) {
      Error(statement, "past the end of the 24-bit address space");
      address_ = kAddressSpaceEnd;
    }
  }

  void Instruction(const Statement& statement, ListingRow& row) {
    row.address = static_cast<std::uint32_t>(address_);
    if (address_ % 2 != 0) Error(statement, "instruction at odd address " + Hex24(address_) + " (use ALIGN 2)");
    std::vector<isa::Operand> operands(statement.operands.size());
    bool parsed = true;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      std::string error;
      if (!ParseOperand(statement.operands[i], operandContext_, operands[i], error)) {
        Error(statement, "operand " + std::to_string(i + 1) + ": " + error);
        parsed = false;
      }
    }
    const std::uint32_t address = static_cast<std::uint32_t>(address_);
    if (parsed) {
      isa::Encoding encoding = isa::Encode(statement.mnemonic, operands, address);
      if (encoding.length > 0) {
        row.bytes.assign(encoding.bytes, encoding.bytes + encoding.length);
        Advance(statement, encoding.length);
        return;
      }
      if (!isa::IsMnemonic(statement.mnemonic)) {
        Error(statement, "unknown mnemonic '" + std::string(statement.mnemonic) + "'");
      } else {
        Error(statement, encoding.error);
      }
      // The size the longest fitting form would take keeps the addresses
      // after it close to right while the fault is reported.
      for (isa::Operand& operand : operands) operand.known = false;
      encoding = isa::Encode(statement.mnemonic, operands, address);
      if (encoding.length > 0) {
        Advance(statement, encoding.length);
        return;
      }
    }
    Advance(statement, kLongestInstruction);
  }

  void Data(const Statement& statement, ListingRow& row) {
    row.address = static_cast<std::uint32_t>(address_);
    const bool words = statement.kind == StatementKind::kDw;
    if (statement.operands.empty()) Error(statement, Upper(statement.mnemonic) + " needs at least one value");
    for (const Operand& operand : statement.operands) {
      if (operand.size() == 1 && operand[0].kind == TokenKind::kString && operand[0].text.size() != 1) {
        for (char c : operand[0].text) Put(row, static_cast<unsigned char>(c), words);
        continue;
      }
      Value value;
      if (!Evaluate(statement, operand, value)) {
        Put(row, 0, words);
        continue;
      }
      const std::int64_t low = words ? -0x8000 : -0x80;
      const std::int64_t high = words ? 0xFFFF : 0xFF;
      if (value.known && (value.value < low || value.value > high)) {
        Error(statement, "value " + std::to_string(value.value) + " out of range for " +
                             (words ? "a word (-32768..65535)" : "a byte (-128..255)"));
      }
      Put(row, static_cast<std::uint64_t>(value.value), words);
    }
    Advance(statement, static_cast<std::int64_t>(row.bytes.size()));
  }

  static void Put(ListingRow& row, std::uint64_t value, bool word) {
    row.bytes.push_back(static_cast<std::uint8_t>(value));
    if (word) row.bytes.push_back(static_cast<std::uint8_t>(value >> 8));  // the 80C166 is little-endian
  }

  void Placement(const Statement& statement, ListingRow& row) {
    if (!OperandCount(statement, 1)) return;
    Value value;
    if (!Evaluate(statement, statement.operands[0], value)) return;
    if (!value.known) {
      // Only in the first pass: the later passes know every symbol.
      if (statement.kind != StatementKind::kOrg) row.address = static_cast<std::uint32_t>(address_);
      return;
    }
    switch (statement.kind) {
      case StatementKind::kOrg:
        if (value.value < 0 || value.value >= kAddressSpaceEnd) {
          Error(statement, "ORG " + Hex24(value.value) + " outside the 24-bit address space");
          return;
        }
        address_ = value.value;
        break;
      case StatementKind::kDs:
        if (value.value < 0 || value.value > kAddressSpaceEnd) {
          Error(statement, "DS count " + std::to_string(value.value) + " out of range");
          return;
        }
        row.address = static_cast<std::uint32_t>(address_);
        Advance(statement, value.value);
        break;
      default:
        if (value.value <= 0 || value.value > 0x10000 || (value.value & (value.value - 1)) != 0) {
          Error(statement, "ALIGN needs a power of two from 1 to 65536, not " + std::to_string(value.value));
          return;
        }
        Advance(statement, (value.value - address_ % value.value) % value.value);
        break;
    }
    row.address = static_cast<std::uint32_t>(address_);
  }

  void Assignment(const Statement& statement, std::size_t index, ListingRow& row) {
    const SymbolKind kind = statement.kind == StatementKind::kEqu ? SymbolKind::kEqu : SymbolKind::kSet;
    Value value{0, false};
    if (OperandCount(statement, 1) && Evaluate(statement, statement.operands[0], value) && value.known)
      row.value = value.value;
    Define(statement, statement.name, Symbol{kind, value.value, 0, value.known, index});
  }

  void BitDefinition(const Statement& statement, std::size_t index) {
    Symbol symbol{SymbolKind::kBit, 0, 0, false, index};
    if (OperandCount(statement, 1)) {
      isa::Operand operand;
      std::string error;
      if (!ParseOperand(statement.operands[0], operandContext_, operand, error)) {
        Error(statement, error);
      } else if (operand.syntax != isa::OperandSyntax::kBit && operand.syntax != isa::OperandSyntax::kRegisterBit) {
        Error(statement, "BIT needs a bit such as P2.3, 0FD00h.15 or R4.0");
      } else {
        symbol = Symbol{SymbolKind::kBit, operand.value, operand.bit, operand.known, index};
        symbol.registerBit = operand.syntax == isa::OperandSyntax::kRegisterBit;
        symbol.reg = operand.reg;
      }
    }
    Define(statement, statement.name, symbol);
  }

  const Source& source_;
  int number_;
  const SymbolTable* previous_;
  ExpressionContext expression_;
  OperandContext operandContext_;
  std::int64_t address_ = 0;
  std::size_t current_ = 0;  // the statement being assembled
  SymbolTable symbols_;
  std::vector<Diagnostic> errors_;
  std::vector<ListingRow> rows_;
};

// Bytes placed twice (an ORG back over earlier output) are a fault of the
// line that comes later in the source.
void CheckOverlaps(const Source& source, const std::vector<ListingRow>& rows, std::vector<Diagnostic>& errors) {
  std::vector<std::size_t> placed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].bytes.empty() && rows[i].address) placed.push_back(i);
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [&](std::size_t a, std::size_t b) { return *rows[a].address < *rows[b].address; });
  std::int64_t coveredEnd = -1;
  std::size_t coveredBy = 0;
  for (std::size_t i : placed) {
    const ListingRow& row = rows[i];
    if (static_cast<std::int64_t>(*row.address) < coveredEnd) {
      const ListingRow& earlier = rows[std::min(i, coveredBy)];
      const ListingRow& later = rows[std::max(i, coveredBy)];
      errors.push_back({source.files[later.file], later.line,
                        "bytes at " + Hex24(*row.address) + " overlap those of " + source.files[earlier.file] + ":" +
                            std::to_string(earlier.line),
                        std::max(i, coveredBy)});
    }
    const std::int64_t end = static_cast<std::int64_t>(*row.address) + static_cast<std::int64_t>(row.bytes.size());
    if (end > coveredEnd) {
      coveredEnd = end;
      coveredBy = i;
    }
  }
}

std::vector<SymbolEntry> SymbolList(const Source& source, const SymbolTable& table) {
  std::vector<SymbolEntry> list;
  list.reserve(table.size());
  for (const auto& [key, symbol] : table) {
    const Statement& statement = source.statements[symbol.statement];
    const std::string_view spelling = symbol.kind == SymbolKind::kLabel ? statement.label : statement.name;
    list.push_back({std::string(spelling), symbol.kind, symbol.value, symbol.bit});
  }
  std::sort(list.begin(), list.end(), [](const SymbolEntry& a, const SymbolEntry& b) { return a.name < b.name; });
  return list;
}

// The fault of a program whose labels keep moving, reported at a symbol
// that moved in the last pass.
Diagnostic Unsettled(const Source& source, const SymbolTable& last, const SymbolTable& before) {
  std::size_t statement = 0;
  for (const auto& [name, symbol] : last) {
    auto it = before.find(name);
    if (it == before.end() || !symbol.SameValue(it->second)) {
      statement = symbol.statement;
      break;
    }
  }
  const Statement& where = source.statements[statement];
  return {source.files[where.file], where.line,
          "addresses did not settle after " + std::to_string(kMaxPasses) +
              " passes (instruction sizes keep changing with the labels' values)",
          statement};
}

}  // namespace

Assembly Assemble(Source source) {
  Assembly result;
  result.source = std::move(source);
  const Source& src = result.source;
  SymbolTable previous;
  for (int number = 1; number <= kMaxPasses; ++number) {
    Pass pass(src, number, number == 1 ? nullptr : &previous);
    pass.Run();
    result.passes = number;
    const bool settled = number > 1 && SameTable(pass.symbols(), previous);
    if (settled || number == kMaxPasses) {
      result.errors = src.errors;
      std::vector<Diagnostic>& errors = pass.errors();
      result.errors.insert(result.errors.end(), errors.begin(), errors.end());
      if (!settled) result.errors.push_back(Unsettled(src, pass.symbols(), previous));
      CheckOverlaps(src, pass.rows(), result.errors);
      result.listing = std::move(pass.rows());
      result.symbols = SymbolList(src, pass.symbols());
      break;
    }
    previous = std::move(pass.symbols());
  }
  std::stable_sort(result.errors.begin(), result.errors.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.sequence < b.sequence; });
  if (result.errors.size() > kMaxErrors) {
    result.errors.resize(kMaxErrors);
    result.errors.push_back({result.errors.back().file, result.errors.back().line,
                             "more faults follow; fix these first", result.errors.back().sequence});
  }
  std::vector<intel_hex::Chunk> pieces;
  for (const ListingRow& row : result.listing) {
    if (!row.bytes.empty() && row.address) pieces.push_back({*row.address, row.bytes});
  }
  if (result.errors.empty()) result.image = intel_hex::JoinPieces(std::move(pieces));
  return result;
}

Assembly AssembleFile(const std::string& path, const FileReader& reader) {
  return Assemble(LoadSource(path, reader));
}

Assembly AssembleText(std::string text, const std::string& name, const FileReader& reader) {
  return Assemble(LoadSourceText(std::move(text), name, reader));
}

}  // namespace agsi::assembler
