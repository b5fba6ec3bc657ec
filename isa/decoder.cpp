// Bytes to a form of the table and its field values. The forms that start
// with each first byte are listed once; decoding then checks each one's
// fixed bits, so that bytes no form describes are never taken for one.
#include "decoder.h"

#include <array>

#include "slots.h"

namespace isa {
namespace {

// At most this many forms share a first byte (D7h: EXTS/EXTP/EXTSR/EXTPR).
constexpr std::size_t kMaxFormsPerOpcode = 4;

struct OpcodeEntry {
  std::array<const Form*, kMaxFormsPerOpcode> forms{};
  std::size_t count = 0;
};

const std::array<OpcodeEntry, 256>& OpcodeIndex() {
  static const std::array<OpcodeEntry, 256> index = [] {
    std::array<OpcodeEntry, 256> entries{};
    for (const Form& form : Forms()) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        if ((byte & form.mask[0]) != form.value[0]) continue;
        OpcodeEntry& entry = entries[byte];
        if (entry.count < kMaxFormsPerOpcode) entry.forms[entry.count++] = &form;
      }
    }
    return entries;
  }();
  return index;
}

bool FixedBitsMatch(const Form& form, const std::uint8_t* bytes) {
  for (std::size_t i = 0; i < form.length; ++i) {
    if ((bytes[i] & form.mask[i]) != form.value[i]) return false;
  }
  return true;
}

// Fields whose bits must agree with each other beyond the fixed bits.
bool FieldsConsistent(const Form& form, const std::uint8_t* bytes) {
  for (const OperandLayout& layout : form.operands) {
    if (layout.slot == Slot::kBoth1 && (bytes[1] >> 4) != (bytes[1] & 0x0F)) return false;
  }
  return true;
}

std::uint32_t InSegment(std::uint32_t address, std::uint32_t offset) {
  return (address & 0xFF0000u) | (offset & 0xFFFFu);
}

DecodedOperand DecodeOperand(const OperandLayout& layout, const std::uint8_t* bytes, std::uint32_t address,
                             std::uint8_t length) {
  DecodedOperand operand;
  operand.kind = layout.kind;
  const std::uint32_t raw = ReadSlot(layout.slot, bytes);
  const std::uint32_t raw2 = ReadSlot(layout.slot2, bytes);
  switch (layout.kind) {
    case OperandKind::kRw:
    case OperandKind::kRb:
    case OperandKind::kIndirect:
    case OperandKind::kIndirect2:
    case OperandKind::kPostInc:
    case OperandKind::kPostInc2:
    case OperandKind::kPreDec: operand.reg = static_cast<std::uint8_t>(raw); break;
    case OperandKind::kIndexed:
      operand.reg = static_cast<std::uint8_t>(raw);
      operand.value = raw2;
      break;
    case OperandKind::kBitAddr:
      operand.value = raw;
      operand.bit = static_cast<std::uint8_t>(raw2);
      break;
    case OperandKind::kRel: {
      const auto words = static_cast<std::int8_t>(static_cast<std::uint8_t>(raw));
      operand.value = InSegment(address, address + length + static_cast<std::uint32_t>(2 * words));
      break;
    }
    case OperandKind::kCaddr: operand.value = InSegment(address, raw); break;
    case OperandKind::kIrang2: operand.value = raw + 1; break;
    default: operand.value = raw; break;
  }
  return operand;
}

}  // namespace

bool IsOpcode(std::uint8_t firstByte) { return OpcodeIndex()[firstByte].count > 0; }

DecodeStatus Decode(std::span<const std::uint8_t> bytes, std::uint32_t address, Decoded& out) {
  out = Decoded{};
  if (bytes.empty()) return DecodeStatus::kTooFewBytes;
  const OpcodeEntry& entry = OpcodeIndex()[bytes[0]];
  bool tooShort = false;
  std::array<std::uint8_t, 4> window{};
  for (std::size_t i = 0; i < entry.count; ++i) {
    const Form& form = *entry.forms[i];
    if (bytes.size() < form.length) {
      tooShort = true;
      continue;
    }
    for (std::size_t b = 0; b < window.size(); ++b) window[b] = b < form.length ? bytes[b] : 0;
    if (!FixedBitsMatch(form, window.data()) || !FieldsConsistent(form, window.data())) continue;
    out.form = &form;
    out.length = form.length;
    for (std::size_t op = 0; op < static_cast<std::size_t>(form.OperandCount()); ++op) {
      out.operands[op] = DecodeOperand(form.operands[op], window.data(), address, form.length);
    }
    return DecodeStatus::kOk;
  }
  return tooShort ? DecodeStatus::kTooFewBytes : DecodeStatus::kNoInstruction;
}

}  // namespace isa
