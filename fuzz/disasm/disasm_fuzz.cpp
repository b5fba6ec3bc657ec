// The disassembler under fuzz: any bytes, read as code from an address that
// the input's first three bytes give. Each step is an instruction (2 or 4
// bytes, within what is left), or refused with a message and nothing
// consumed. An instruction's text is either its canonical form, whose
// operands encode back to the very bytes, or a DB line listing them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "assembler_interface.h"
#include "decoder.h"
#include "fuzz_check.h"

namespace {

std::uint32_t AddressOf(const uint8_t* data, std::size_t size) {
  std::uint32_t address = 0;
  for (std::size_t i = 0; i < 3 && i < size; ++i) address |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  return address;
}

void CheckInstruction(std::span<const std::uint8_t> code, std::uint32_t address, const isa::Disassembly& text) {
  isa::Decoded decoded;
  const isa::DecodeStatus status = isa::Decode(code, address, decoded);
  if (text.length == 0) {
    FUZZ_CHECK(status != isa::DecodeStatus::kOk, "refused bytes decode: %s", text.text.c_str());
    FUZZ_CHECK(!text.text.empty(), "a refusal without a message at %06X", address);
    return;
  }
  FUZZ_CHECK(status == isa::DecodeStatus::kOk, "text for undecodable bytes: %s", text.text.c_str());
  FUZZ_CHECK(text.length == decoded.length && (text.length == 2 || text.length == 4) && text.length <= code.size(),
             "length %u of %s with %zu bytes left", text.length, text.text.c_str(), code.size());
  if (text.text.rfind("DB ", 0) == 0) {
    FUZZ_CHECK(text.text.find(isa::FormatInstruction(decoded)) != std::string::npos, "DB line lacks the instruction: %s",
               text.text.c_str());
    return;
  }
  FUZZ_CHECK(text.text == isa::FormatInstruction(decoded), "text %s", text.text.c_str());
  const auto operands = isa::SourceOperands(decoded);
  const isa::Encoding again =
      isa::Encode(decoded.form->mnemonic,
                  std::span<const isa::Operand>(operands.data(), static_cast<std::size_t>(decoded.form->OperandCount())),
                  address);
  FUZZ_CHECK(again.length == text.length, "%s encodes to %u bytes: %s", text.text.c_str(), again.length,
             again.error.c_str());
  for (std::size_t i = 0; i < text.length; ++i) {
    FUZZ_CHECK(again.bytes[i] == code[i], "%s encodes byte %zu as %02X, not %02X", text.text.c_str(), i, again.bytes[i],
               code[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::uint32_t address = AddressOf(data, size) & 0xFFFFFE;
  std::span<const std::uint8_t> code(data + 3, size - 3);
  while (!code.empty()) {
    const isa::Disassembly text = isa::DisassembleOne(code, address);
    CheckInstruction(code, address, text);
    const std::size_t step = text.length > 0 ? text.length : 1;
    code = code.subspan(step);
    address = (address + static_cast<std::uint32_t>(step)) & 0xFFFFFF;
  }
  return 0;
}
