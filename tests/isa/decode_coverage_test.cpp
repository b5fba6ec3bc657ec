// Every first byte is an instruction or refused, and bytes that break a
// form's fixed bits are refused, never taken for an instruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "assembler_interface.h"
#include "decoder.h"
#include "operands.h"

namespace isa::testing {
namespace {

// The first bytes the manual's opcode map leaves empty.
const std::set<int> kUnusedOpcodes = {0x3B, 0x44, 0x45, 0x83, 0x85, 0x8B, 0x8C, 0x93, 0x95, 0xA3,
                                      0xB3, 0xC1, 0xC3, 0xC7, 0xD3, 0xE3, 0xE5, 0xF5, 0xF8, 0xF9};

TEST(DecodeCoverage, EveryFirstByteIsDecodedOrRefused) {
  for (int first = 0; first < 256; ++first) {
    int decoded = 0;
    for (int second = 0; second < 256; ++second) {
      // The rest as zeros, and as the opcode again (the fixed four-byte forms).
      for (int rest : {0x00, first}) {
        const std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second),
                                                 static_cast<std::uint8_t>(rest), static_cast<std::uint8_t>(rest)};
        Decoded d;
        const DecodeStatus status = Decode(bytes, 0x200, d);
        ASSERT_NE(status, DecodeStatus::kTooFewBytes);
        const Disassembly text = DisassembleOne(bytes, 0x200);
        if (status == DecodeStatus::kOk) {
          ++decoded;
          EXPECT_EQ(text.length, d.length);
          EXPECT_EQ(d.form->mask[0] & first, d.form->value[0]);
        } else {
          EXPECT_EQ(text.length, 0);
          EXPECT_EQ(text.text.rfind("no instruction", 0), 0u) << text.text;
        }
      }
    }
    if (kUnusedOpcodes.count(first) != 0) {
      EXPECT_EQ(decoded, 0) << "first byte " << std::hex << first << " is no instruction";
      EXPECT_FALSE(IsOpcode(static_cast<std::uint8_t>(first)));
    } else {
      EXPECT_GT(decoded, 0) << "first byte " << std::hex << first << " begins an instruction";
      EXPECT_TRUE(IsOpcode(static_cast<std::uint8_t>(first)));
    }
  }
}

TEST(DecodeCoverage, BytesThatBreakAFormsFixedBitsAreRefused) {
  // Each worked from the format: the fixed part that is wrong.
  const std::vector<std::vector<std::uint8_t>> invalid = {
      {0xCB, 0x01},                    // RET: CB 00
      {0xDB, 0x80},                    // RETS: DB 00
      {0xFB, 0x89},                    // RETI: FB 88
      {0xCC, 0x10},                    // NOP: CC 00
      {0x91, 0x31},                    // CPL: 91 n0
      {0xA1, 0x0F},                    // NEGB: A1 n0
      {0x4B, 0x12},                    // DIV: 4B nn
      {0x7B, 0xF0},                    // DIVLU: 7B nn
      {0x84, 0x13, 0x00, 0xFA},        // MOV [Rw], mem: 84 0n MM MM
      {0xB4, 0xF0, 0x00, 0xFA},        // MOVB mem, [Rw]: B4 0n MM MM
      {0x86, 0xE3, 0x00, 0x00},        // CMPI1 Rw, #data16: 86 Fn ## ##
      {0xA2, 0x03, 0x00, 0xFA},        // CMPD1 Rw, mem: A2 Fn MM MM
      {0xEA, 0x01, 0x00, 0x10},        // JMPA: EA c0 MM MM
      {0xCA, 0x0F, 0x00, 0x10},        // CALLA: CA c0 MM MM
      {0x8A, 0xE0, 0x02, 0x31},        // JB: 8A QQ rr q0
      {0xBA, 0xE0, 0x02, 0x08},        // JNBS: BA QQ rr q0
      {0x9B, 0x01},                    // TRAP: 9B t:ttt0
      {0xD1, 0x01},                    // ATOMIC/EXTR: D1 :x0##-0
      {0xD1, 0x40},                    // D1 with the selector of EXTP: not ATOMIC, not EXTR
      {0xD1, 0xC0},                    // D1 with the selector of EXTPR
      {0xD7, 0x41, 0x00, 0x00},        // EXTP #pag: D7 :01##-0
      {0xD7, 0x40, 0x00, 0x04},        // EXTP #pag: pp 0:00pp
      {0xD7, 0x00, 0x12, 0x01},        // EXTS #seg: ss 00
      {0xB7, 0x48, 0xB7, 0xB6},        // SRST: B7 48 B7 B7
      {0xB7, 0x49, 0xB7, 0xB7},
      {0x87, 0x78, 0x86, 0x87},        // IDLE: 87 78 87 87
      {0xA5, 0x5A, 0xA5, 0x00},        // DISWDT: A5 5A A5 A5
      {0xB5, 0x4B, 0xB5, 0xB5},        // EINIT: B5 4A B5 B5
      {0x97, 0x68, 0x97, 0x96},        // PWRDN: 97 68 97 97
      {0xA7, 0x58, 0xA6, 0xA7},        // SRVWDT: A7 58 A7 A7
  };
  for (const std::vector<std::uint8_t>& bytes : invalid) {
    Decoded d;
    EXPECT_EQ(Decode(bytes, 0, d), DecodeStatus::kNoInstruction) << HexBytes(bytes);
    const Disassembly text = DisassembleOne(bytes, 0);
    EXPECT_EQ(text.length, 0) << HexBytes(bytes) << " gave " << text.text;
  }
}

TEST(DecodeCoverage, TooFewBytesAreReportedNotDecoded) {
  const std::vector<std::vector<std::uint8_t>> cut = {{}, {0x00}, {0xE6, 0xF1, 0x34}, {0xB7, 0x48}, {0xD7}};
  for (const std::vector<std::uint8_t>& bytes : cut) {
    Decoded d;
    EXPECT_EQ(Decode(bytes, 0, d), DecodeStatus::kTooFewBytes) << HexBytes(bytes);
    EXPECT_EQ(DisassembleOne(bytes, 0).length, 0) << HexBytes(bytes);
  }
}

TEST(DecodeCoverage, NoTwoFormsClaimTheSameBytes) {
  // Every form's fixed bits with its fields at zero and at their maxima
  // decode to that very form: no earlier form shadows it.
  for (const Form& form : Forms()) {
    for (int fill : {0x00, 0xFF}) {
      std::vector<std::uint8_t> bytes(form.length);
      for (std::size_t i = 0; i < form.length; ++i) {
        bytes[i] = static_cast<std::uint8_t>((form.value[i] & form.mask[i]) | (fill & ~form.mask[i]));
      }
      Decoded d;
      if (Decode(bytes, 0, d) != DecodeStatus::kOk) {
        // kBoth1 (DIV nn) with fill FF is still consistent; nothing else may fail.
        ADD_FAILURE() << form.mnemonic << " " << HexBytes(bytes) << " not decoded";
        continue;
      }
      EXPECT_EQ(d.form, &form) << form.mnemonic << " " << HexBytes(bytes) << " decoded as " << d.form->mnemonic;
    }
  }
}

}  // namespace
}  // namespace isa::testing
