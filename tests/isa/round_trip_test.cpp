// The round trip over the whole table, at operand level: for every form,
// with values spread over each field (every register, every field's
// edges), bytes -> decode -> the operands as written -> encode gives the
// same bytes, and the operands come back from decoding what was encoded.
// Bytes the assembler would write otherwise (a longer form where a shorter
// fits, an ignored byte not zero) disassemble to a DB line of the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "assembler_interface.h"
#include "chip_registers.h"
#include "decoder.h"
#include "operands.h"
#include "slots.h"

namespace isa::testing {
namespace {

// Raw values to try in a field whose largest value is `maximum`.
std::vector<std::uint32_t> SpreadOver(std::uint32_t maximum) {
  if (maximum <= 15) {
    std::vector<std::uint32_t> all(maximum + 1);
    for (std::uint32_t v = 0; v <= maximum; ++v) all[v] = v;
    return all;
  }
  if (maximum == 0xFF) {
    // SFR/RAM edges, the middle, and every GPR (F0h-FFh).
    std::vector<std::uint32_t> values = {0x00, 0x01, 0x7F, 0x80, 0x88, 0xE0, 0xEF};
    for (std::uint32_t v = 0xF0; v <= 0xFF; ++v) values.push_back(v);
    return values;
  }
  return {0, 1, maximum / 2, maximum / 2 + 1, maximum - 1, maximum};
}

std::vector<std::vector<std::uint8_t>> Samples(const Form& form) {
  std::vector<std::vector<std::uint32_t>> lists;
  std::vector<Slot> slots;
  for (const OperandLayout& layout : form.operands) {
    for (Slot slot : {layout.slot, layout.slot2}) {
      if (slot == Slot::kNone) continue;
      lists.push_back(SpreadOver(SlotMaximum(slot)));
      slots.push_back(slot);
    }
  }
  std::size_t count = 1;
  for (const auto& list : lists) count = std::max(count, list.size());
  std::vector<std::vector<std::uint8_t>> samples;
  for (std::size_t k = 0; k < count; ++k) {
    // Field i takes its k-th value, shifted by i so that fields differ.
    std::vector<std::uint8_t> bytes(form.value.begin(), form.value.begin() + form.length);
    std::array<std::uint8_t, 4> work{};
    std::copy(bytes.begin(), bytes.end(), work.begin());
    for (std::size_t i = 0; i < slots.size(); ++i) WriteSlot(slots[i], lists[i][(k + i) % lists[i].size()], work.data());
    std::copy(work.begin(), work.begin() + form.length, bytes.begin());
    samples.push_back(bytes);
  }
  return samples;
}

bool SameOperand(const Operand& a, const Operand& b) {
  return a.syntax == b.syntax && a.reg == b.reg && a.bit == b.bit && a.value == b.value;
}

std::vector<std::uint8_t> DataBytesOf(const std::string& text) {
  // "DB 6h, 0F1h, 3h, 0h ; ADD R1, #3h" -> the bytes
  std::vector<std::uint8_t> bytes;
  std::istringstream in(text.substr(3, text.find(';') - 3));
  std::string item;
  while (std::getline(in, item, ',')) {
    item.erase(std::remove(item.begin(), item.end(), ' '), item.end());
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(item.substr(0, item.size() - 1), nullptr, 16)));
  }
  return bytes;
}

// The canonical text read back as the assembler's front end reads it: a
// small reader for exactly the syntax the disassembler writes, so that the
// text, not only the decoded operands, is checked to mean the bytes.
std::int64_t NumberOrName(const std::string& text) {
  if (const ChipRegister* named = FindChipRegister(text)) return named->address;
  EXPECT_EQ(text.back(), 'h') << text;
  return static_cast<std::int64_t>(std::stoul(text.substr(0, text.size() - 1), nullptr, 16));
}

bool RegisterNamed(const std::string& text, Operand& op) {
  if (text.size() >= 2 && text[0] == 'R' && std::isdigit(static_cast<unsigned char>(text[1]))) {
    op.syntax = OperandSyntax::kWordRegister;
    op.reg = static_cast<std::uint8_t>(std::stoi(text.substr(1)));
    return true;
  }
  if (text.size() >= 3 && text[0] == 'R' && (text[1] == 'L' || text[1] == 'H')) {
    op.syntax = OperandSyntax::kByteRegister;
    op.reg = static_cast<std::uint8_t>(2 * std::stoi(text.substr(2)) + (text[1] == 'H' ? 1 : 0));
    return true;
  }
  return false;
}

Operand ReadOperand(const std::string& text) {
  Operand op;
  if (text[0] == '#') {
    op.syntax = OperandSyntax::kImmediate;
    op.value = NumberOrName(text.substr(1));
  } else if (text.rfind("cc_", 0) == 0) {
    op.syntax = OperandSyntax::kCondition;
    for (const ConditionName& c : ConditionNames()) {
      if (c.name == text) op.value = c.code;
    }
  } else if (text[0] == '[') {
    const std::string inside = text.substr(1, text.size() - 2);
    if (inside[0] == '-') {
      op.syntax = OperandSyntax::kPreDecrement;
      op.reg = static_cast<std::uint8_t>(std::stoi(inside.substr(2)));
    } else if (inside.find("+#") != std::string::npos) {
      op.syntax = OperandSyntax::kIndexed;
      op.reg = static_cast<std::uint8_t>(std::stoi(inside.substr(1)));
      op.value = NumberOrName(inside.substr(inside.find("+#") + 2));
    } else {
      op.syntax = inside.back() == '+' ? OperandSyntax::kPostIncrement : OperandSyntax::kIndirect;
      op.reg = static_cast<std::uint8_t>(std::stoi(inside.substr(1)));
    }
  } else if (text.find('.') != std::string::npos) {
    const std::string word = text.substr(0, text.find('.'));
    op.bit = static_cast<std::uint8_t>(std::stoi(text.substr(text.find('.') + 1)));
    if (RegisterNamed(word, op)) {
      op.syntax = OperandSyntax::kRegisterBit;
    } else {
      op.syntax = OperandSyntax::kBit;
      op.value = NumberOrName(word);
    }
  } else if (!RegisterNamed(text, op)) {
    op.syntax = OperandSyntax::kDirect;
    op.value = NumberOrName(text);
  }
  return op;
}

Encoding AssembleText(const std::string& text, std::uint32_t address) {
  const std::size_t space = text.find(' ');
  const std::string mnemonic = text.substr(0, space);
  std::vector<Operand> operands;
  if (space != std::string::npos) {
    std::istringstream rest(text.substr(space + 1));
    std::string item;
    while (std::getline(rest, item, ',')) {
      item.erase(std::remove(item.begin(), item.end(), ' '), item.end());
      operands.push_back(ReadOperand(item));
    }
  }
  return Encode(mnemonic, operands, address);
}

constexpr std::uint32_t kAddress = 0x10200;  // in segment 1: targets keep their segment

TEST(RoundTrip, EveryFormWithValuesSpreadOverItsFields) {
  int canonical = 0;
  int written = 0;
  for (const Form& form : Forms()) {
    int formCanonical = 0;
    for (const std::vector<std::uint8_t>& bytes : Samples(form)) {
      Decoded d;
      ASSERT_EQ(Decode(bytes, kAddress, d), DecodeStatus::kOk) << form.mnemonic << " " << HexBytes(bytes);
      ASSERT_EQ(d.form, &form) << HexBytes(bytes) << " decoded as another form of " << d.form->mnemonic;
      const std::array<Operand, kMaxOperands> operands = SourceOperands(d);
      const std::span<const Operand> used(operands.data(), static_cast<std::size_t>(form.OperandCount()));
      const Encoding again = Encode(form.mnemonic, used, kAddress);
      const Disassembly text = DisassembleOne(bytes, kAddress);
      ASSERT_EQ(text.length, form.length);
      ++written;
      if (again.length == form.length && std::equal(bytes.begin(), bytes.end(), again.bytes)) {
        ++canonical;
        ++formCanonical;
        EXPECT_EQ(text.text, FormatInstruction(d));
        const Encoding fromText = AssembleText(text.text, kAddress);
        EXPECT_EQ(HexBytes(fromText.bytes, fromText.length), HexBytes(bytes)) << text.text << " " << fromText.error;
        continue;
      }
      // Not the assembler's own encoding: the encoder never chose a longer
      // form, what it chose means the same instruction, and the text keeps
      // the very bytes.
      if (again.length > 0) {
        EXPECT_LE(again.length, form.length) << HexBytes(bytes);
        Decoded other;
        ASSERT_EQ(Decode(std::span<const std::uint8_t>(again.bytes, again.length), kAddress, other), DecodeStatus::kOk);
        EXPECT_EQ(other.form->op, form.op) << HexBytes(bytes);
        EXPECT_EQ(FormatInstruction(other), FormatInstruction(d)) << HexBytes(bytes);
      }
      ASSERT_EQ(text.text.rfind("DB ", 0), 0u) << HexBytes(bytes) << ": " << text.text;
      EXPECT_EQ(DataBytesOf(text.text), bytes) << text.text;
      EXPECT_NE(text.text.find(FormatInstruction(d)), std::string::npos) << text.text;
    }
    EXPECT_GT(formCanonical, 0) << "the assembler never writes a form of " << form.mnemonic << " starting "
                                << HexBytes(form.value.data(), 1);
  }
  // Most encodings are the assembler's own; the rest are the longer forms
  // with short values, the ignored bytes and odd JMPS/JMPA targets.
  EXPECT_GT(canonical, written * 3 / 4) << canonical << " of " << written;
}

TEST(RoundTrip, OperandsComeBackFromWhatWasEncoded) {
  // Operand level, from the assembler's side: for every register and the
  // edges of each immediate, encode then decode gives the same operands.
  std::vector<std::pair<const char*, std::vector<Operand>>> cases;
  for (int n = 0; n < 16; ++n) {
    cases.push_back({"MOV", {Rw(n), Rw(15 - n)}});
    cases.push_back({"MOVB", {n % 2 == 0 ? Rl(n / 2) : Rh(n / 2), Idx(15 - n, 0xFFFF)}});
    cases.push_back({"ADD", {Rw(n), Imm(n % 8)}});
    cases.push_back({"ADD", {Rw(n), Imm(0x8000)}});
    cases.push_back({"SUB", {Rw(n), Ind(n % 4)}});
    cases.push_back({"CMPB", {Rl(n % 8), PostInc(n % 4)}});
    cases.push_back({"MOV", {PreDec(n), Rw(n)}});
    cases.push_back({"BSET", {RegBit(n, 15 - n)}});
    cases.push_back({"BMOV", {Bit(0xFD00 + 2 * n, n), Bit(0xFFDE - 2 * n, 15 - n)}});
    cases.push_back({"JMPI", {Cc(n), Ind(n)}});
    cases.push_back({"SHR", {Rw(n), Imm(n)}});
    cases.push_back({"EXTSR", {Rw(n), Imm(n % 4 + 1)}});
  }
  for (std::int64_t v : {0, 1, 0x7F, 0x80, 0xFF}) cases.push_back({"MOVB", {Rh(7), Imm(v)}});
  for (std::int64_t v : {0x10, 0x7FFF, 0xFFFF}) cases.push_back({"MOV", {Dir(0xFE12), Imm(v)}});
  for (std::int64_t v : {0, 0x3FF}) cases.push_back({"EXTP", {Imm(v), Imm(4)}});
  for (std::int64_t v : {0, 0xFF}) cases.push_back({"EXTS", {Imm(v), Imm(1)}});
  for (std::int64_t v : {0, 0x7F}) cases.push_back({"TRAP", {Imm(v)}});
  for (std::int64_t target : {kAddress + 2 - 256, kAddress + 2 + 254}) cases.push_back({"JMPR", {Cc(9), Dir(target)}});
  for (std::int64_t target : {0x10000, 0x1FFFE}) cases.push_back({"CALLA", {Cc(0), Dir(target)}});
  cases.push_back({"CALLS", {Dir(0xFF), Dir(0xFFFE)}});
  cases.push_back({"BFLDH", {Dir(0xFFDE), Imm(0xFF), Imm(0)}});
  cases.push_back({"PUSH", {Dir(0xFE00)}});
  cases.push_back({"POP", {Dir(0xFFDE)}});

  for (const auto& [mnemonic, operands] : cases) {
    const Encoding encoded = Encode(mnemonic, operands, kAddress);
    ASSERT_GT(encoded.length, 0) << mnemonic << ": " << encoded.error;
    Decoded d;
    ASSERT_EQ(Decode(std::span<const std::uint8_t>(encoded.bytes, encoded.length), kAddress, d), DecodeStatus::kOk);
    EXPECT_EQ(d.form->mnemonic, mnemonic);
    const std::array<Operand, kMaxOperands> back = SourceOperands(d);
    for (std::size_t i = 0; i < operands.size(); ++i) {
      Operand want = operands[i];
      // Immediates come back as the field holds them (unsigned).
      if (want.syntax == OperandSyntax::kImmediate && want.value < 0) want.value &= 0xFFFF;
      EXPECT_TRUE(SameOperand(back[i], want))
          << mnemonic << " operand " << i + 1 << " " << FormatInstruction(d) << " value " << back[i].value;
    }
  }
}

}  // namespace
}  // namespace isa::testing
