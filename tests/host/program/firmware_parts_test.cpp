// The pieces of a firmware run that need no processor: the HEX file's
// checks, the symbol map, the JSON text, pacing and the options.
#include <gtest/gtest.h>

#include <chrono>

#include "firmware_image.h"
#include "firmware_pacing.h"
#include "options.h"
#include "report_json.h"
#include "symbol_map.h"

namespace agsi::host::program {
namespace {

using namespace std::chrono_literals;

// ---- Intel HEX -----------------------------------------------------------

// Records worked by hand: the checksum is the two's complement of the sum
// of the record's bytes.
constexpr const char* kEnd = ":00000001FF\n";
// 2 bytes E0 51 at 0x0000: 02+00+00+00+E0+51 = 0x133, checksum 0xCD.
constexpr const char* kTwoBytesAt0 = ":02000000E051CD\n";

TEST(FirmwareImage, AGoodFileGivesItsBytes) {
  // Extended linear address 0x0004 (upper 16 bits: 0x40000), then 01 02 at
  // 0x0010: 02+00+10+00+01+02 = 0x15, checksum 0xEB.
  const std::string text = std::string(kTwoBytesAt0) + ":020000040004F6\n:02001000010 2EB\n" + kEnd;
  auto bad = ReadFirmwareText("p.hex", text);
  ASSERT_TRUE(std::holds_alternative<FirmwareError>(bad)) << "a blank inside a record is malformed";

  const std::string good = std::string(kTwoBytesAt0) + ":020000040004F6\n:020010000102EB\n" + kEnd;
  auto image = ReadFirmwareText("p.hex", good);
  ASSERT_TRUE(std::holds_alternative<intel_hex::Image>(image)) << std::get<FirmwareError>(image).message;
  const intel_hex::Image& read = std::get<intel_hex::Image>(image);
  EXPECT_EQ(ImageSize(read), 4u);
  EXPECT_EQ(read.ByteAt(0x00000), 0xE0);
  EXPECT_EQ(read.ByteAt(0x40010), 0x01);
  EXPECT_EQ(read.ByteAt(0x40011), 0x02);
}

TEST(FirmwareImage, EveryFaultIsAnErrorNamingTheFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* wanted;  // part of the message
  };
  const Case cases[] = {
      {"bad checksum", std::string(":02000000E051CC\n") + kEnd, "p.hex: line 1: bad checksum CC"},
      {"overlap", std::string(kTwoBytesAt0) + ":01000100AA54\n" + kEnd, "p.hex: line 2: data at 0x000001 overlaps"},
      // Extended linear address 0x0100 puts the data at 0x1000000, one past
      // the chip's last address: 02+00+00+04+01+00 = 7, checksum F9.
      {"beyond the address space", std::string(":020000040100F9\n") + kTwoBytesAt0 + kEnd,
       "p.hex: data at 0x1000000 to 0x1000001 lies beyond the chip's 24-bit address space"},
      // The last two bytes of the space and one more: FFFE..0x1000000.
      {"across the end of the space", std::string(":0200000400FFFB\n:03FFFE00010203FA\n") + kEnd,
       "p.hex: data at 0xFFFFFE to 0x1000000 lies beyond"},
      {"no end record", kTwoBytesAt0, "p.hex: line 1: no end-of-file record"},
      {"no data", kEnd, "p.hex: the file holds no data records"},
      {"not a record", std::string("hello\n") + kEnd, "p.hex: line 1: a record must start with ':'"},
      {"unknown type", std::string(":00000006FA\n") + kEnd, "p.hex: line 1: unknown record type 6"},
  };
  for (const Case& c : cases) {
    auto result = ReadFirmwareText("p.hex", c.text);
    ASSERT_TRUE(std::holds_alternative<FirmwareError>(result)) << c.what;
    EXPECT_NE(std::get<FirmwareError>(result).message.find(c.wanted), std::string::npos)
        << c.what << ": " << std::get<FirmwareError>(result).message;
  }
}

TEST(FirmwareImage, TheLastByteOfTheSpaceIsStillInside) {
  // One byte at 0xFFFFFF: 01+FF+FF+00+AA = 0x2A9, checksum 0x57.
  auto result = ReadFirmwareText("p.hex", std::string(":0200000400FFFB\n:01FFFF00AA57\n") + kEnd);
  ASSERT_TRUE(std::holds_alternative<intel_hex::Image>(result)) << std::get<FirmwareError>(result).message;
  EXPECT_EQ(std::get<intel_hex::Image>(result).ByteAt(0xFFFFFF), 0xAA);
}

TEST(FirmwareImage, AFileFullOfFaultsIsSummed) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "x\n";
  auto result = ReadFirmwareText("p.hex", text + kEnd);
  const std::string& message = std::get<FirmwareError>(result).message;
  EXPECT_NE(message.find("p.hex: line 10:"), std::string::npos);
  EXPECT_EQ(message.find("p.hex: line 11:"), std::string::npos) << message;
  EXPECT_NE(message.find("... and 15 more errors"), std::string::npos) << message;
}

TEST(FirmwareImage, MissingFilesAndFoldersAreNamed) {
  auto missing = ReadFirmwareFile("/nonexistent/p.hex");
  EXPECT_EQ(std::get<FirmwareError>(missing).message,
            "cannot read the firmware /nonexistent/p.hex: No such file or directory");
  auto folder = ReadFirmwareFile("/tmp");
  EXPECT_EQ(std::get<FirmwareError>(folder).message, "the firmware /tmp is a folder");
}

// ---- the symbol map --------------------------------------------------------

SymbolMap ParsedMap(std::string_view text) {
  auto map = SymbolMap::Parse("m.map", text);
  EXPECT_TRUE(std::holds_alternative<SymbolMap>(map)) << std::get<std::string>(map);
  return std::holds_alternative<SymbolMap>(map) ? std::get<SymbolMap>(map) : SymbolMap{};
}

TEST(SymbolMap, NamesAddressesAsTheAssemblerWroteThem) {
  const SymbolMap map = ParsedMap(
      "# agsi-asm symbol map: NAME ADDRESS (hexadecimal), by address\n"
      "start 0x000000\nmain_loop 0x000124\nhandler 0x000200\nfar_code 0x020000\nCOUNT 0x000010\n");
  EXPECT_EQ(map.Size(), 5u);
  EXPECT_EQ(map.Find("main_loop"), 0x124u);
  EXPECT_EQ(map.Find("MAIN_LOOP"), 0x124u) << "symbols are found regardless of case";
  EXPECT_FALSE(map.Find("nowhere").has_value());
  const struct {
    std::uint32_t address;
    const char* name;
  } cases[] = {
      {0x000124, "main_loop"},
      {0x000128, "main_loop+4"},
      {0x00012E, "main_loop+0xA"},
      {0x000010, "COUNT"},
      {0x000123, "COUNT+0x113"},
      {0x000200 + SymbolMap::kMaxOffset, "handler+0xFFF"},
      {0x000200 + SymbolMap::kMaxOffset + 1, ""},  // too far from any symbol
      {0x01FFFF, ""},                              // a segment without symbols below
      {0x020002, "far_code+2"},
  };
  for (const auto& c : cases) EXPECT_EQ(map.Describe(c.address), c.name) << std::hex << c.address;
}

TEST(SymbolMap, MalformedLinesAreErrorsWithTheirLine) {
  auto map = SymbolMap::Parse("m.map", "ok 0x000010\n\nbad\n9lives 0x000001\nbig 0x1000000\nok 0x000020\n");
  ASSERT_TRUE(std::holds_alternative<std::string>(map));
  const std::string& errors = std::get<std::string>(map);
  EXPECT_NE(errors.find("m.map:3: 'bad' needs an address"), std::string::npos) << errors;
  EXPECT_NE(errors.find("m.map:4: not a symbol name: '9lives'"), std::string::npos) << errors;
  EXPECT_NE(errors.find("m.map:5: 'big' needs an address 0x000000 to 0xFFFFFF"), std::string::npos) << errors;
  EXPECT_NE(errors.find("m.map:6: 'ok' is given twice"), std::string::npos) << errors;
}

TEST(SymbolMap, ALaterMapWinsForANameItGivesAgain) {
  SymbolMap map = ParsedMap("main 0x000100\nloop 0x000110\n");
  map.Merge(ParsedMap("LOOP 0x000300\nextra 0x000400\n"));
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(map.Find("loop"), 0x300u);
  EXPECT_EQ(map.Describe(0x110), "main+0x10") << "the old place of loop is no longer named after it";
  EXPECT_EQ(map.Describe(0x302), "LOOP+2");
}

// ---- JSON ------------------------------------------------------------------

TEST(ReportJson, StringsAreEscapedAndLatin1BecomesUtf8) {
  EXPECT_EQ(JsonString("plain"), "\"plain\"");
  EXPECT_EQ(JsonString("a\"b\\c\n\t\r"), "\"a\\\"b\\\\c\\n\\t\\r\"");
  EXPECT_EQ(JsonString(std::string("\x01\x1F\x7F", 3)), "\"\\u0001\\u001F\\u007F\"");
  EXPECT_EQ(JsonString(std::string(1, '\0')), "\"\\u0000\"");
  EXPECT_EQ(JsonString("\xB0\xFF"), "\"\xC2\xB0\xC3\xBF\"");  // degree sign, y with diaeresis
}

// ---- pacing ----------------------------------------------------------------

TEST(Pacer, KeepsSimulatedTimeInStepWithRealTime) {
  const auto start = Pacer::Clock::time_point{} + 10s;
  // 20 MHz: 20000 cycles are 1 ms.
  Pacer realTime(1.0, 20'000'000);
  EXPECT_EQ(realTime.Ahead(0, start), 0ns);  // the first look anchors
  EXPECT_EQ(realTime.Ahead(20'000, start), 1ms);
  EXPECT_EQ(realTime.Ahead(20'000, start + 400us), 600us);
  EXPECT_EQ(realTime.Ahead(20'000, start + 1ms), 0ns);
  // Twice real time: 20000 cycles take half a millisecond.
  Pacer twice(2.0, 20'000'000);
  twice.Ahead(0, start);
  EXPECT_EQ(twice.Ahead(20'000, start), 500us);
  // Unpaced, never a wait.
  Pacer unpaced(0.0, 20'000'000);
  unpaced.Ahead(0, start);
  EXPECT_EQ(unpaced.Ahead(20'000'000, start), 0ns);
}

TEST(Pacer, AfterFallingFarBehindItStartsAfreshInsteadOfRacing) {
  const auto start = Pacer::Clock::time_point{} + 10s;
  Pacer pacer(1.0, 20'000'000);
  pacer.Ahead(0, start);
  // A second passes while 1 ms of simulated time runs (a pause): far behind.
  EXPECT_EQ(pacer.Ahead(20'000, start + 1s), 0ns);
  // From there on the pace counts from the new anchor, not from the start.
  EXPECT_EQ(pacer.Ahead(40'000, start + 1s), 1ms);
  // A reset sets the clock back to 0: a fresh anchor too.
  EXPECT_EQ(pacer.Ahead(0, start + 2s), 0ns);
  EXPECT_EQ(pacer.Ahead(20'000, start + 2s), 1ms);
}

TEST(Pacer, MeasuresTheAchievedRatio) {
  const auto start = Pacer::Clock::time_point{} + 10s;
  Pacer pacer(0.0, 20'000'000);
  pacer.Observe(0, start);
  pacer.Observe(1'000'000, start + 100ms);
  EXPECT_FALSE(pacer.AchievedRatio().has_value()) << "a window is half a second";
  // 5 simulated seconds (100 M cycles) in half a real second: 10 times real time.
  pacer.Observe(100'000'000, start + 500ms);
  ASSERT_TRUE(pacer.AchievedRatio().has_value());
  EXPECT_DOUBLE_EQ(*pacer.AchievedRatio(), 10.0);
}

// ---- options ---------------------------------------------------------------

TEST(FirmwareOptions, AProgramNeedsNoScript) {
  auto parsed = ParseOptions({"--firmware", "p.hex", "--symbols=p.map", "--report-json", "r.json", "--speed", "2.5",
                              "--trace-cpu"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<OptionError>(parsed).message;
  const Options& options = std::get<Options>(parsed);
  EXPECT_EQ(options.firmware, "p.hex");
  EXPECT_EQ(options.symbols, "p.map");
  EXPECT_EQ(options.reportJson, "r.json");
  EXPECT_EQ(options.speed, 2.5);
  EXPECT_TRUE(options.traceCpu);
  EXPECT_TRUE(options.script.empty());

  auto withScript = ParseOptions({"--realtime", "--firmware=p.hex", "bench.lua", "--x"});
  const Options& bench = std::get<Options>(withScript);
  EXPECT_EQ(bench.script, "bench.lua");
  EXPECT_EQ(bench.scriptArguments, std::vector<std::string>{"--x"});
  EXPECT_EQ(bench.speed, 1.0) << "--realtime is speed 1";
}

TEST(FirmwareOptions, MistakesAreNamed) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--firmware"}, "option --firmware needs an Intel HEX file"},
      {{"--report-json"}, "option --report-json needs a file name"},
      {{"--speed", "0", "--firmware", "p.hex"}, "option --speed needs a factor of real time above 0"},
      {{"--speed", "fast", "--firmware", "p.hex"}, "option --speed needs a factor of real time above 0"},
      {{"--trace-cpu", "run.lua"}, "--trace-cpu needs a program: give --firmware FILE.hex"},
      {{"--symbols", "p.map", "run.lua"}, "--symbols needs a program: give --firmware FILE.hex"},
      {{"--realtime", "--speed", "3", "--firmware", "p.hex"}, "--realtime and --speed exclude each other"},
      {{"--report-json", "r.json"}, "no script given"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseOptions(c.arguments);
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed)) << c.message;
    EXPECT_NE(std::get<OptionError>(parsed).message.find(c.message), std::string::npos)
        << std::get<OptionError>(parsed).message;
  }
}

}  // namespace
}  // namespace agsi::host::program
