// Instructions through the assembler's front end: bytes worked by hand from
// the manual's instruction formats, the canonical text the disassembler
// gives back for each spelling, and assemble(disassemble(bytes)) == bytes
// over a spread of byte patterns, through agsi-asm as a user runs it.
#include <gtest/gtest.h>

#include <cstdint>

#include "asm_test_support.h"
#include "assembler_interface.h"
#include "disassembly.h"

namespace agsi::assembler {
namespace {

using testing::ErrorsOf;
using testing::Quote;
using testing::ReadText;
using testing::RunCommand;
using testing::ScratchFolder;

const std::string kProgram = AGSI_ASM_PROGRAM;

// The bytes of the program's first line placed at `address`, or the first
// fault.
std::vector<std::uint8_t> Bytes(const std::string& line, std::uint32_t address, const std::string& prelude = {}) {
  const Assembly assembly = AssembleText(prelude + " ORG " + std::to_string(address) + "\n" + line + "\n");
  EXPECT_TRUE(assembly.Ok()) << line << "\n" << ErrorsOf(assembly);
  return assembly.image.chunks.empty() ? std::vector<std::uint8_t>{} : assembly.image.chunks[0].bytes;
}

constexpr const char* kPrelude = "LED BIT P2.3\nFLAG BIT R4.2\nTABLE EQU 0FA00h\n";

struct Worked {
  const char* source;
  std::uint32_t address;
  std::vector<std::uint8_t> bytes;  // from the manual's format of the form
  const char* canonical;            // what the disassembler writes back
};

const Worked kWorked[] = {
    // Rw,#data4 (E0 #n) is shorter than reg,#data16 (E6 RR ## ##).
    {" mov r1,#3", 0, {0xE0, 0x31}, "MOV R1, #3h"},
    {" MOV R0, #1234h", 0, {0xE6, 0xF0, 0x34, 0x12}, "MOV R0, #1234h"},
    {" MOV R2, R3", 0, {0xF0, 0x23}, "MOV R2, R3"},
    {" MOVB RL1, RH1", 0, {0xF1, 0x23}, "MOVB RL1, RH1"},
    {" MOVB RL2, #0FFh", 0, {0xE7, 0xF4, 0xFF, 0x00}, "MOVB RL2, #0FFh"},
    {" ADD R0, [R1+]", 0, {0x08, 0x0D}, "ADD R0, [R1+]"},
    {" ADD R0, [R1]", 0, {0x08, 0x09}, "ADD R0, [R1]"},
    {" ADD R4, #5", 0, {0x08, 0x45}, "ADD R4, #5h"},
    {" MOV [-R0], R5", 0, {0x88, 0x50}, "MOV [-R0], R5"},
    {" MOV [ R2 + # 4 ], R3", 0, {0xC4, 0x32, 0x04, 0x00}, "MOV [R2+#4h], R3"},
    {" MOV DPP0, #PAG 12000h", 0, {0xE6, 0x00, 0x04, 0x00}, "MOV DPP0, #4h"},
    {" MOV R1, TABLE", 0, {0xF2, 0xF1, 0x00, 0xFA}, "MOV R1, 0FA00h"},
    {" NOP", 0, {0xCC, 0x00}, "NOP"},
    {" RETS", 0, {0xDB, 0x00}, "RETS"},
    {" TRAP #12h", 0, {0x9B, 0x24}, "TRAP #12h"},
    // bitaddr: qF QQ with bitoff E0h = P2 (0FF00h + 2*60h), in the SFR area.
    {" BSET LED", 0, {0x3F, 0xE0}, "BSET P2.3"},
    {" BCLR 0FD02h.15", 0, {0xFE, 0x01}, "BCLR 0FD02h.15"},  // RAM area
    {" bset flag", 0, {0x2F, 0xF4}, "BSET R4.2"},              // GPR area
    {" JMPR cc_UC, $", 0x200, {0x0D, 0xFF}, "JMPR cc_UC, 200h"},
    {" JMPR cc_eq, $ + 2 + 254", 0x200, {0x2D, 0x7F}, "JMPR cc_Z, 300h"},
    {" JB P2.0, $ + 4", 0x100, {0x8A, 0xE0, 0x00, 0x00}, "JB P2.0, 104h"},
    {" JMPA cc_UC, 0C000h", 0xC000, {0xEA, 0x00, 0x00, 0xC0}, "JMPA cc_UC, 0C000h"},
    {" CALLS SEG 12000h, SOF 12000h", 0, {0xDA, 0x01, 0x00, 0x20}, "CALLS 1h, 2000h"},
    {" EXTS #1, #4", 0, {0xD7, 0x30, 0x01, 0x00}, "EXTS #1h, #4h"},
    {" BFLDL P2, #0F0h, #50h", 0, {0x0A, 0xE0, 0xF0, 0x50}, "BFLDL P2, #0F0h, #50h"},
};

TEST(Instructions, BytesFromTheManualsFormats) {
  for (const Worked& w : kWorked) EXPECT_EQ(Bytes(w.source, w.address, kPrelude), w.bytes) << w.source;
}

TEST(Instructions, DisassemblyGivesTheCanonicalText) {
  for (const Worked& w : kWorked) {
    const isa::Disassembly one = isa::DisassembleOne(w.bytes, w.address);
    EXPECT_EQ(one.text, w.canonical) << w.source;
    // ... and the canonical text gives the same bytes again.
    EXPECT_EQ(Bytes(std::string(" ") + w.canonical, w.address), w.bytes) << w.canonical;
  }
}

TEST(Instructions, FaultsOfInstructions) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {" ORG 100h\n JMPR cc_UC, $ + 2 + 256", "jump target 202h out of reach of a relative jump"},
      {" ORG 100h\n JMPR cc_UC, 105h", "jump target 105h is odd"},
      {" MOV R1, #10000h", "out of range"},
      {" MOV R1, [R2", "bracket not closed"},
      {" MOV R1, [R2-]", "an indirect operand is [Rw], [Rw+], [-Rw] or [Rw+#value]"},
      {" JMPR cc_XY, 0", "unknown condition code 'cc_XY'"},
      {" BSET P2.3.4", "unexpected"},
      {" MOV R1", "MOV has no form taking Rw"},
      {" MOV R1, cc_UC", "MOV has no form taking Rw, cc"},
      {" ADD [R1+#2], R3", "ADD has no form taking [Rw+#data16], Rw"},
      {" JMPR cc_UC, missing", "undefined symbol 'missing'"},
  };
  for (const Case& c : cases) {
    const Assembly assembly = AssembleText(c.source);
    ASSERT_FALSE(assembly.Ok()) << c.source;
    const std::string error = assembly.errors.front().ToString();
    EXPECT_NE(error.find(c.error), std::string::npos) << c.source << "\n" << error;
    EXPECT_EQ(error.substr(0, 7), std::string("<text>:")) << error;
  }
}

// Bytes of every first byte, followed by a spread of the other bytes
// (a fixed pseudo-random sequence), in two segments.
intel_hex::Image SpreadImage() {
  intel_hex::Image image;
  std::uint32_t state = 0x1234567u;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(state >> 16);
  };
  for (std::uint32_t base : {0x000000u, 0x05FC00u}) {
    intel_hex::Chunk chunk{base, {}};
    for (int round = 0; round < 8; ++round) {
      for (int first = 0; first < 256; ++first) {
        chunk.bytes.push_back(static_cast<std::uint8_t>(first));
        chunk.bytes.push_back(next());
        chunk.bytes.push_back(next());
        chunk.bytes.push_back(next());
      }
    }
    image.chunks.push_back(std::move(chunk));
  }
  return image;
}

TEST(RoundTrip, AssemblingTheDisassemblyGivesTheSameBytes) {
  const intel_hex::Image image = SpreadImage();
  const DisassemblyText text = DisassembleImage(image, {});
  ASSERT_EQ(text.error, "");
  const Assembly again = AssembleText(text.text, "<disassembly>");
  ASSERT_TRUE(again.Ok()) << ErrorsOf(again);
  ASSERT_EQ(again.image.chunks.size(), image.chunks.size());
  for (std::size_t c = 0; c < image.chunks.size(); ++c) {
    EXPECT_EQ(again.image.chunks[c].address, image.chunks[c].address);
    ASSERT_EQ(again.image.chunks[c].bytes.size(), image.chunks[c].bytes.size());
    for (std::size_t i = 0; i < image.chunks[c].bytes.size(); ++i) {
      ASSERT_EQ(again.image.chunks[c].bytes[i], image.chunks[c].bytes[i])
          << "at " << std::hex << image.chunks[c].address + i;
    }
  }
  // A good share of the spread decodes as instructions, not as DB lines
  // (random bytes often set bits that a canonical form keeps zero).
  std::size_t instructions = 0, data = 0;
  for (std::size_t at = 0; (at = text.text.find('\n', at)) != std::string::npos; ++at) {
    (text.text.compare(at + 1, 11, "        DB ") == 0 ? data : instructions)++;
  }
  EXPECT_GT(3 * instructions, instructions + data);
}

TEST(RoundTrip, ThroughTheProgramWithFromAndCount) {
  ScratchFolder folder;
  const std::string source = folder.Write("p.asm",
                                          " ORG 0A000h\n"
                                          "start: MOV R0, #1234h\n"
                                          " ADD R0, #1\n"
                                          " JMPR cc_NZ, start\n"
                                          " DB 8Bh, 0\n"  // no opcode 8Bh in the family
                                          " RET\n");
  ASSERT_EQ(RunCommand(kProgram + " " + Quote(source)).status, 0);
  const auto all = RunCommand(kProgram + " --disassemble " + Quote(folder.Path("p.hex")));
  ASSERT_EQ(all.status, 0) << all.output;
  EXPECT_EQ(all.output,
            "        ORG 0A000h\n"
            "        MOV R0, #1234h                   ; 00A000  E6 F0 34 12\n"
            "        ADD R0, #1h                      ; 00A004  08 01\n"
            "        JMPR cc_NZ, 0A000h               ; 00A006  3D FC\n"
            "        DB 8Bh, 0h                       ; 00A008  8B 00  (no instruction: 8Bh)\n"
            "        RET                              ; 00A00A  CB 00\n");
  const std::string again = folder.Write("again.asm", all.output);
  ASSERT_EQ(RunCommand(kProgram + " " + Quote(again)).status, 0);
  EXPECT_EQ(ReadText(folder.Path("again.hex")), ReadText(folder.Path("p.hex")));

  const auto part = RunCommand(kProgram + " --disassemble " + Quote(folder.Path("p.hex")) + " --from 0A004h --count 2");
  ASSERT_EQ(part.status, 0) << part.output;
  EXPECT_EQ(part.output,
            "        ORG 0A004h\n"
            "        ADD R0, #1h                      ; 00A004  08 01\n"
            "        JMPR cc_NZ, 0A000h               ; 00A006  3D FC\n");
  const auto outside = RunCommand(kProgram + " --disassemble " + Quote(folder.Path("p.hex")) + " --from 0x10");
  EXPECT_EQ(outside.status, 1);
  EXPECT_EQ(outside.output, folder.Path("p.hex") + ": the image holds no byte at 0x000010\n");
  folder.Write("bad.hex", ":0100000055AB\n:00000001FF\n");
  const auto bad = RunCommand(kProgram + " --disassemble " + Quote(folder.Path("bad.hex")));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.output, folder.Path("bad.hex") + ":1: bad checksum AB (the record's bytes give AA)\n");
}

}  // namespace
}  // namespace agsi::assembler
