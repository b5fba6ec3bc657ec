// Operands to bytes: picks the form of the mnemonic that the operands fit,
// the shortest where several do, and fills its fields.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "assembler_interface.h"
#include "instruction_table.h"
#include "operand_fit.h"
#include "slots.h"

namespace isa {
namespace {

constexpr std::size_t kLongestMnemonic = 8;

// The forms of each mnemonic, in table order, built once.
const std::unordered_map<std::string, std::vector<const Form*>>& FormsByMnemonic() {
  static const auto index = [] {
    std::unordered_map<std::string, std::vector<const Form*>> map;
    for (const Form& form : Forms()) map[std::string(form.mnemonic)].push_back(&form);
    return map;
  }();
  return index;
}

const std::vector<const Form*>* FormsOf(std::string_view mnemonic) {
  if (mnemonic.empty() || mnemonic.size() > kLongestMnemonic) return nullptr;
  std::string upper(mnemonic);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto& index = FormsByMnemonic();
  const auto found = index.find(upper);
  return found == index.end() ? nullptr : &found->second;
}

const char* SyntaxName(OperandSyntax syntax) {
  switch (syntax) {
    case OperandSyntax::kWordRegister: return "Rw";
    case OperandSyntax::kByteRegister: return "Rb";
    case OperandSyntax::kImmediate: return "#value";
    case OperandSyntax::kDirect: return "address";
    case OperandSyntax::kIndirect: return "[Rw]";
    case OperandSyntax::kPostIncrement: return "[Rw+]";
    case OperandSyntax::kPreDecrement: return "[-Rw]";
    case OperandSyntax::kIndexed: return "[Rw+#data16]";
    case OperandSyntax::kCondition: return "cc";
    case OperandSyntax::kBit: return "bit";
    case OperandSyntax::kRegisterBit: return "Rw.bit";
  }
  return "?";
}

struct Candidate {
  const Form* form = nullptr;
  std::array<OperandFit, kMaxOperands> fits{};
  bool viaEsfr = false;
};

// Whether the operands fit `form`: kFits with the raw values, kNoMatch on
// syntax, or kOutOfRange; with `why` set, the first misfit's reason naming
// the operand is written there.
Fit FitForm(const Form& form, std::span<const Operand> operands, std::uint32_t address, Candidate& candidate,
            std::string* why) {
  if (static_cast<std::size_t>(form.OperandCount()) != operands.size()) return Fit::kNoMatch;
  candidate = Candidate{&form, {}, false};
  Fit result = Fit::kFits;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    std::string reason;
    const bool explain = why != nullptr && result == Fit::kFits;
    const OperandFit fit = FitOperand(form.operands[i].kind, operands[i], address, form.length, explain ? &reason : nullptr);
    if (fit.fit == Fit::kNoMatch) return Fit::kNoMatch;
    if (fit.fit == Fit::kOutOfRange && result == Fit::kFits) {
      if (explain) *why = "operand " + std::to_string(i + 1) + ": " + reason;
      result = Fit::kOutOfRange;
    }
    candidate.viaEsfr = candidate.viaEsfr || fit.viaEsfr;
    candidate.fits[i] = fit;
  }
  return result;
}

void Assemble(const Candidate& candidate, Encoding& out) {
  const Form& form = *candidate.form;
  for (int i = 0; i < 4; ++i) out.bytes[i] = i < form.length ? form.value[static_cast<std::size_t>(i)] : 0;
  for (int i = 0; i < form.OperandCount(); ++i) {
    const OperandLayout& layout = form.operands[static_cast<std::size_t>(i)];
    WriteSlot(layout.slot, candidate.fits[static_cast<std::size_t>(i)].raw, out.bytes);
    WriteSlot(layout.slot2, candidate.fits[static_cast<std::size_t>(i)].raw2, out.bytes);
  }
  out.length = form.length;
}

std::string DescribeOperands(std::span<const Operand> operands) {
  if (operands.empty()) return "no operands";
  std::string text;
  for (const Operand& op : operands) {
    if (!text.empty()) text += ", ";
    text += SyntaxName(op.syntax);
  }
  return text;
}

}  // namespace

bool IsMnemonic(std::string_view name) { return FormsOf(name) != nullptr; }

Encoding Encode(std::string_view mnemonic, std::span<const Operand> operands, std::uint32_t address) {
  Encoding out;
  const std::vector<const Form*>* forms = FormsOf(mnemonic);
  if (forms == nullptr) {
    out.error = "unknown mnemonic " + std::string(mnemonic);
    return out;
  }
  const bool allKnown = std::all_of(operands.begin(), operands.end(), [](const Operand& op) { return op.known; });

  // Known operands: the shortest form, and among equally long ones the one
  // that reaches no ESFR through a short field, then table order. With an
  // operand still unknown: the longest form its syntax allows, so that the
  // final choice never grows.
  Candidate best;
  int bestScore = 0;
  const Form* misfit = nullptr;  // the longest form that the syntax fits but a value does not
  for (const Form* form : *forms) {
    Candidate candidate;
    const Fit fit = FitForm(*form, operands, address, candidate, nullptr);
    if (fit == Fit::kNoMatch) continue;
    if (fit == Fit::kOutOfRange) {
      if (misfit == nullptr || form->length > misfit->length) misfit = form;
      continue;
    }
    const int score = allKnown ? form->length * 2 + (candidate.viaEsfr ? 1 : 0) : -form->length;
    if (best.form == nullptr || score < bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  if (best.form != nullptr) {
    Assemble(best, out);
    return out;
  }
  if (misfit != nullptr) {
    // The message of the most capable form that the syntax fits.
    Candidate unused;
    FitForm(*misfit, operands, address, unused, &out.error);
  } else {
    std::string upper(mnemonic);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.error = upper + " has no form taking " + DescribeOperands(operands);
  }
  return out;
}

}  // namespace isa
