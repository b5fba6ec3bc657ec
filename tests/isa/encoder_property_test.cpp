// Whatever the encoder accepts means exactly what was written: random
// operands of every syntax and edge value, for every mnemonic; where Encode
// gives bytes, decoding them gives the mnemonic and the operands back (an
// ESFR through a short field comes back as the SFR of the same field, a
// negative immediate as its two's complement in the field's width).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "assembler_interface.h"
#include "decoder.h"
#include "operands.h"

namespace isa::testing {
namespace {

constexpr std::uint32_t kAddress = 0x10200;

const std::vector<std::int64_t> kValues = {
    -0x8001, -0x8000, -129, -128, -1, 0, 1, 2, 3, 4, 7, 8, 15, 16, 0x7F, 0x80, 0xFF, 0x100, 0x3FF, 0x400,
    0xF000, 0xF1C2, 0xF1DE, 0xF1E0, 0xF100, 0xFA00, 0xFD00, 0xFD01, 0xFDFE, 0xFE00, 0xFE01, 0xFF10, 0xFFC0,
    0xFFDE, 0xFFE0, 0xFFFE, 0xFFFF, 0x10000, kAddress - 256, kAddress - 2, kAddress + 1, kAddress + 256,
    kAddress + 257, 0x1FFFE, 0x20000, 0xFFFFFF, 0x1000000};

Operand RandomOperand(std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<int>(random() % n); };
  const std::int64_t value = kValues[static_cast<std::size_t>(pick(kValues.size()))];
  switch (pick(11)) {
    case 0: return Rw(pick(17));
    case 1: return pick(2) == 0 ? Rl(pick(8)) : Rh(pick(8));
    case 2: return Imm(value);
    case 3: return Dir(value);
    case 4: return Ind(pick(17));
    case 5: return PostInc(pick(17));
    case 6: return PreDec(pick(16));
    case 7: return Idx(pick(16), value);
    case 8: return Cc(pick(17));
    case 9: return Bit(value, pick(17));
    default: return RegBit(pick(16), pick(17));
  }
}

bool MeansTheSame(const Operand& written, const Operand& back) {
  if (written.syntax != back.syntax || written.reg != back.reg || written.bit != back.bit) return false;
  if (written.value == back.value) return true;
  // Two's complement in an 8- or 16-bit field.
  if (written.value < 0) return back.value == written.value + 0x100 || back.value == written.value + 0x10000;
  // An ESFR (F000h-F1FFh) reached through a short field reads back as the
  // SFR (FE00h-FFFFh) of the same field.
  return written.value >= 0xF000 && written.value <= 0xF1FF && back.value == written.value + 0xE00;
}

TEST(EncoderProperty, WhatTheEncoderAcceptsMeansWhatWasWritten) {
  std::set<std::string> mnemonics;
  for (const Form& form : Forms()) mnemonics.insert(std::string(form.mnemonic));
  std::mt19937 random(166);
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    for (const std::string& mnemonic : mnemonics) {
      std::vector<Operand> operands;
      const int count = static_cast<int>(random() % 4);
      for (int i = 0; i < count; ++i) operands.push_back(RandomOperand(random));
      const Encoding encoded = Encode(mnemonic, operands, kAddress);
      if (encoded.length == 0) {
        EXPECT_FALSE(encoded.error.empty()) << mnemonic;
        continue;
      }
      ++accepted;
      EXPECT_TRUE(encoded.error.empty());
      Decoded d;
      ASSERT_EQ(Decode(std::span<const std::uint8_t>(encoded.bytes, encoded.length), kAddress, d), DecodeStatus::kOk)
          << mnemonic << " " << HexBytes(encoded.bytes, encoded.length);
      EXPECT_EQ(d.form->mnemonic, mnemonic);
      ASSERT_EQ(static_cast<std::size_t>(d.form->OperandCount()), operands.size());
      const std::array<Operand, kMaxOperands> back = SourceOperands(d);
      for (std::size_t i = 0; i < operands.size(); ++i) {
        EXPECT_TRUE(MeansTheSame(operands[i], back[i]))
            << mnemonic << " operand " << i + 1 << ": wrote syntax " << static_cast<int>(operands[i].syntax) << " reg "
            << int{operands[i].reg} << " value " << operands[i].value << ", bytes " << HexBytes(encoded.bytes, encoded.length)
            << " mean " << FormatInstruction(d);
      }
    }
  }
  EXPECT_GT(accepted, 500);
}

}  // namespace
}  // namespace isa::testing
