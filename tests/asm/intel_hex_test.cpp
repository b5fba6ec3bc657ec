// The Intel HEX writer and reader: record text worked by hand, images read
// back by objcopy (a real consumer) and by our reader, and every fault of
// a malformed file reported with its line.
#include "intel_hex.h"

#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace agsi::intel_hex {
namespace {

using agsi::assembler::testing::Quote;
using agsi::assembler::testing::ReadText;
using agsi::assembler::testing::RunCommand;
using agsi::assembler::testing::ScratchFolder;

TEST(IntelHexWrite, RecordsWorkedByHand) {
  Image image;
  image.chunks = {{0x0100, {0x01, 0x02, 0x03}}, {0x12340, {0xAA}}};
  image.startAddress = 0x12340;
  // 03+01+00+00+01+02+03 = 0Ah -> checksum F6h; the second chunk needs the
  // upper address 0001h (02+00+00+04+00+01 = 07h -> F9h); 01+23+40+00+AA =
  // 10Eh -> F2h; the start record 04+00+00+05+00+01+23+40 = 6Dh -> 93h.
  EXPECT_EQ(Write(image),
            ":03010000010203F6\n"
            ":020000040001F9\n"
            ":01234000AAF2\n"
            ":040000050001234093\n"
            ":00000001FF\n");
}

TEST(IntelHexWrite, RecordsNeverCrossA64KBoundary) {
  Image image;
  image.chunks = {{0xFFFE, {1, 2, 3, 4}}};
  // FFFEh-FFFFh in one record, 10000h-10001h after the upper address 0001h.
  // 02+FF+FE+00+01+02 = 202h -> FEh; 02+00+00+00+03+04 = 09h -> F7h.
  EXPECT_EQ(Write(image), ":02FFFE000102FE\n:020000040001F9\n:020000000304F7\n:00000001FF\n");
}

TEST(IntelHexWrite, ObjcopyReadsTheImageBackAboveAndBelow64K) {
  ScratchFolder folder;
  Image image;
  std::vector<std::uint8_t> low(40), high(300);
  for (std::size_t i = 0; i < low.size(); ++i) low[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::size_t i = 0; i < high.size(); ++i) high[i] = static_cast<std::uint8_t>(255 - i);
  image.chunks = {{0x0010, low}, {0x1FF80, high}};  // the second crosses 20000h
  const std::string hex = folder.Write("image.hex", Write(image));
  const std::string bin = folder.Path("image.bin");
  const auto run = RunCommand(std::string(OBJCOPY) + " -I ihex -O binary " + Quote(hex) + " " + Quote(bin));
  ASSERT_EQ(run.status, 0) << run.output;
  // objcopy writes from the lowest address, gaps as zero bytes.
  const std::string binary = ReadText(bin);
  ASSERT_EQ(binary.size(), 0x1FF80u + high.size() - 0x10u);
  for (std::size_t i = 0; i < low.size(); ++i) EXPECT_EQ(static_cast<std::uint8_t>(binary[i]), low[i]) << i;
  EXPECT_EQ(binary[low.size()], 0);
  for (std::size_t i = 0; i < high.size(); ++i)
    EXPECT_EQ(static_cast<std::uint8_t>(binary[0x1FF80 - 0x10 + i]), high[i]) << i;

  const ReadResult back = Read(ReadText(hex));
  ASSERT_TRUE(back.errors.empty()) << back.errors.front();
  ASSERT_EQ(back.image.chunks.size(), 2u);
  EXPECT_EQ(back.image.chunks[0].address, 0x0010u);
  EXPECT_EQ(back.image.chunks[0].bytes, low);
  EXPECT_EQ(back.image.chunks[1].address, 0x1FF80u);
  EXPECT_EQ(back.image.chunks[1].bytes, high);
}

TEST(IntelHexRead, SegmentAndStartRecords) {
  // 02: segment 1000h -> base 10000h; 03: CS:IP 1000h:0010h -> 10010h.
  const ReadResult read = Read(
      ":020000021000EC\r\n"
      ":02001000BEEF41\r\n"
      "\r\n"
      ":0400000310000010D9\r\n"
      ":00000001FF\r\n");
  ASSERT_TRUE(read.errors.empty()) << read.errors.front();
  ASSERT_EQ(read.image.chunks.size(), 1u);
  EXPECT_EQ(read.image.chunks[0].address, 0x10010u);
  EXPECT_EQ(read.image.chunks[0].bytes, (std::vector<std::uint8_t>{0xBE, 0xEF}));
  EXPECT_EQ(read.image.startAddress, 0x10010u);
  EXPECT_EQ(read.image.ByteAt(0x10011), 0xEF);
  EXPECT_FALSE(read.image.ByteAt(0x10012).has_value());
}

TEST(IntelHexRead, EveryFaultWithItsLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {":0100000055AB\n:00000001FF\n", "line 1: bad checksum AB (the record's bytes give AA)"},
      {"0100000055AA\n:00000001FF\n", "line 1: a record must start with ':'"},
      {":0100000055A\n:00000001FF\n", "line 1: odd number of hex digits"},
      {":01000000G5AA\n:00000001FF\n", "line 1: not a hex digit in the record"},
      {":0200000055A9\n:00000001FF\n", "line 1: byte count 2 does not match the record's length"},
      {":0000\n:00000001FF\n", "line 1: record too short"},
      {":00000006FA\n:00000001FF\n", "line 1: unknown record type 6"},
      {":0100000401FA\n:00000001FF\n", "line 1: record type 04 needs 2 data bytes, not 1"},
      {":0100000055AA\n", "line 1: no end-of-file record"},
      {":00000001FF\n:0100000055AA\n", "line 2: record after the end-of-file record"},
      {":020000001122CB\n\n:0100010033CB\n:00000001FF\n",
       "line 3: data at 0x000001 overlaps the data of line 1"},
  };
  for (const Case& c : cases) {
    const ReadResult read = Read(c.text);
    ASSERT_FALSE(read.errors.empty()) << c.text;
    EXPECT_EQ(read.errors.front(), c.error) << c.text;
  }
}

TEST(IntelHexRead, ReportsEveryBadLineNotJustTheFirst) {
  const ReadResult read = Read(":0100000055AB\nxyz\n:0100020055A8\n:00000001FF\n");
  ASSERT_EQ(read.errors.size(), 2u);
  EXPECT_EQ(read.errors[0].substr(0, 7), "line 1:");
  EXPECT_EQ(read.errors[1].substr(0, 7), "line 2:");
}

}  // namespace
}  // namespace agsi::intel_hex
