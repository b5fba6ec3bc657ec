// Directives, the listing, the symbol map and INCLUDE, through the library
// and through agsi-asm as a user runs it: faults as FILE:LINE with exit
// status 1 and no output file left behind.
#include <gtest/gtest.h>

#include "asm_test_support.h"
#include "reports.h"

namespace agsi::assembler {
namespace {

using testing::BytesOf;
using testing::ErrorsOf;
using testing::Quote;
using testing::ReadText;
using testing::RunCommand;
using testing::ScratchFolder;

const std::string kProgram = AGSI_ASM_PROGRAM;

TEST(Directives, PlaceDataWhereTheyAreTold) {
  const Assembly assembly = AssembleText(
      "        ORG 10h\n"
      "first:  DB 1, 2, 'A', \"bc\", -1\n"   // 10h..15h
      "        DS 3\n"                        // 16h..18h left empty
      "        DB 0EEh\n"                     // 19h
      "        ALIGN 4\n"                     // to 1Ch
      "second: DW 1234h, -2, 'xy'\n"          // 1Ch..23h: 34 12 FE FF 78 00 79 00
      "        ALIGN 1\n"
      "        ORG 10000h\n"
      "far:    DB SEG far, SOF far >> 8\n");
  ASSERT_TRUE(assembly.Ok()) << ErrorsOf(assembly);
  EXPECT_EQ(BytesOf(assembly, 0x10, 0x14),
            (std::vector<int>{1, 2, 0x41, 0x62, 0x63, 0xFF, -1, -1, -1, 0xEE, -1, -1,  //
                              0x34, 0x12, 0xFE, 0xFF, 0x78, 0x00, 0x79, 0x00}));
  EXPECT_EQ(BytesOf(assembly, 0x10000, 2), (std::vector<int>{1, 0}));
  ASSERT_EQ(assembly.image.chunks.size(), 4u);
}

TEST(Directives, FaultsOfDirectives) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {" ORG 1000000h", "<text>:1: ORG 0x1000000 outside the 24-bit address space"},
      {" ORG -1", "<text>:1: ORG 0xFFFFFFFFFFFFFFFF outside the 24-bit address space"},
      {" ALIGN 3", "<text>:1: ALIGN needs a power of two from 1 to 65536, not 3"},
      {" DS -1", "<text>:1: DS count -1 out of range"},
      {" ORG 0FFFFFFh\n DB 1, 2", "<text>:2: past the end of the 24-bit address space"},
      {" ORG 1, 2", "<text>:1: ORG takes 1 operand, not 2"},
      {" DB", "<text>:1: DB needs at least one value"},
      {" DB 1,,2", "<text>:1: empty operand"},
      {"X BIT 5", "<text>:1: BIT needs a bit such as P2.3, 0FD00h.15 or R4.0"},
      {"X BIT P2.16", "<text>:1: bit number 16 out of range 0..15"},
      {"lab: X EQU 1", "<text>:1: a label cannot stand before EQU"},
      {"a: DB 1\na: DB 2", "<text>:2: 'a' is already defined at <text>:1"},
      {"12: DB 1", "<text>:1: '12' where a mnemonic or directive was expected"},
      {" DB 1\n ORG 0\n DB 2", "<text>:3: bytes at 0x000000 overlap those of <text>:1"},
      {" FROB R1", "<text>:1: unknown mnemonic 'FROB'"},
      {" ORG 1\n NOP", "<text>:2: instruction at odd address 0x000001 (use ALIGN 2)"},
      {" INCLUDE nothing", "<text>:1: INCLUDE takes one quoted file name"},
  };
  for (const Case& c : cases) {
    const Assembly assembly = AssembleText(c.source);
    ASSERT_FALSE(assembly.Ok()) << c.source;
    EXPECT_EQ(assembly.errors.front().ToString(), c.error) << c.source;
    EXPECT_TRUE(assembly.image.chunks.empty()) << c.source;
  }
}

TEST(Directives, EveryFaultOfARunIsReported) {
  // In source order, whether found while reading a line or in the passes.
  const Assembly assembly =
      AssembleText(" DW undefined1\n DB 300\n DB 1 ! 2\n DW undefined2\n ALIGN 7\n DB (1\n");
  EXPECT_EQ(ErrorsOf(assembly),
            "<text>:1: undefined symbol 'undefined1'\n"
            "<text>:2: value 300 out of range for a byte (-128..255)\n"
            "<text>:3: unexpected character '!'\n"
            "<text>:4: undefined symbol 'undefined2'\n"
            "<text>:5: ALIGN needs a power of two from 1 to 65536, not 7\n"
            "<text>:6: bracket not closed\n");
}

TEST(Directives, AFloodOfFaultsStopsAtTheLimitWithANote) {
  std::string source;
  for (int i = 0; i < 300; ++i) source += " DB missing\n";
  const Assembly assembly = AssembleText(source);
  ASSERT_EQ(assembly.errors.size(), kMaxErrors + 1);
  EXPECT_EQ(assembly.errors[kMaxErrors - 1].ToString(), "<text>:200: undefined symbol 'missing'");
  EXPECT_EQ(assembly.errors[kMaxErrors].ToString(), "<text>:200: more faults follow; fix these first");
}

TEST(Directives, SymbolsThatDependOnThemselvesAreFaults) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"X EQU Y + 1\nY EQU X + 1\n DW X", "<text>:1: 'Y' has no value (its definition depends on itself or has a fault)"},
      {" DW Z\nZ EQU Z", "<text>:1: 'Z' has no value (its definition depends on itself or has a fault)"},
      {"A BIT B\nB BIT A\n BSET A", "<text>:1: 'B' has no value (its definition depends on itself or has a fault)"},
  };
  for (const Case& c : cases) {
    const Assembly assembly = AssembleText(c.source);
    ASSERT_FALSE(assembly.Ok()) << c.source;
    EXPECT_EQ(assembly.errors.front().ToString(), c.error) << c.source;
  }
}

TEST(Directives, BitSymbols) {
  // A BIT symbol keeps its word and bit; written alone it is a bit operand.
  const Assembly assembly = AssembleText("LED BIT P2.3\nFLAG BIT 0FD10h.15\nLATE BIT EARLY\nEARLY BIT LED\n");
  ASSERT_TRUE(assembly.Ok()) << ErrorsOf(assembly);
  std::map<std::string, std::pair<std::int64_t, int>> bits;
  for (const SymbolEntry& symbol : assembly.symbols) {
    ASSERT_EQ(symbol.kind, SymbolKind::kBit) << symbol.name;
    bits[symbol.name] = {symbol.value, symbol.bit};
  }
  EXPECT_EQ(bits["LED"], std::make_pair(std::int64_t{0xFFC0}, 3));
  EXPECT_EQ(bits["FLAG"], std::make_pair(std::int64_t{0xFD10}, 15));
  EXPECT_EQ(bits["LATE"], std::make_pair(std::int64_t{0xFFC0}, 3));
}

TEST(Reports, ListingAndSymbolMap) {
  const Assembly assembly = AssembleText(
      "; a table\n"
      "COUNT   EQU 3\n"
      "        ORG 0A000h\n"
      "start:  NOP\n"
      "table:  DB 1, 2, 3, 4, 5, 6\n"
      "MINUS   EQU -5\n"
      "BIG     EQU 1000000h\n");
  ASSERT_TRUE(assembly.Ok()) << ErrorsOf(assembly);
  EXPECT_EQ(FormatListing(assembly),
            "ADDRESS  BYTES        LINE  SOURCE\n"
            "; <text>\n"
            "                          1  ; a table\n"
            "=000003                   2  COUNT   EQU 3\n"
            "00A000                    3          ORG 0A000h\n"
            "00A000   CC 00            4  start:  NOP\n"
            "00A002   01 02 03 04      5  table:  DB 1, 2, 3, 4, 5, 6\n"
            "00A006   05 06\n"
            "=-5                       6  MINUS   EQU -5\n"
            "=1000000                  7  BIG     EQU 1000000h\n");
  // By address, then name; MINUS and BIG lie outside the address space.
  EXPECT_EQ(FormatSymbolMap(assembly),
            "# agsi-asm symbol map: NAME ADDRESS (hexadecimal), by address\n"
            "COUNT 0x000003\n"
            "start 0x00A000\n"
            "table 0x00A002\n");
}

TEST(Include, RelativeToTheIncludingFileAndCyclesRefused) {
  ScratchFolder folder;
  folder.Write("lib/values.inc", "VALUE EQU 7\n INCLUDE \"more/deeper.inc\"\n");
  folder.Write("lib/more/deeper.inc", " DB VALUE, 0EEh\n");
  const std::string main = folder.Write("main.asm", " ORG 40h\n INCLUDE \"lib/values.inc\"\n DB VALUE + 1\n");
  const Assembly assembly = AssembleFile(main);
  ASSERT_TRUE(assembly.Ok()) << ErrorsOf(assembly);
  EXPECT_EQ(BytesOf(assembly, 0x40, 3), (std::vector<int>{7, 0xEE, 8}));

  folder.Write("a.inc", " DB 1\n INCLUDE \"b.inc\"\n");
  folder.Write("b.inc", "\n INCLUDE \"a.inc\"\n");
  const std::string cyclic = folder.Write("cyclic.asm", " INCLUDE \"a.inc\"\n");
  const Assembly refused = AssembleFile(cyclic);
  ASSERT_EQ(refused.errors.size(), 1u) << ErrorsOf(refused);
  EXPECT_EQ(refused.errors[0].ToString(), folder.Path("b.inc") + ":2: include cycle: '" + folder.Path("a.inc") +
                                              "' is already being read");

  const std::string missing = folder.Write("missing.asm", "\n\n INCLUDE \"nowhere.inc\"\n");
  EXPECT_EQ(ErrorsOf(AssembleFile(missing)), missing + ":3: cannot read '" + folder.Path("nowhere.inc") + "'\n");
}

TEST(Program, WritesHexListingAndMapThatObjcopyReads) {
  ScratchFolder folder;
  const std::string source = folder.Write("blink.asm", " ORG 0C000h\nmain: NOP\n DB 'ok'\n");
  const auto run = RunCommand(kProgram + " -l " + Quote(folder.Path("blink.lst")) + " -m " +
                              Quote(folder.Path("blink.map")) + " " + Quote(source));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"blink.asm", "blink.hex", "blink.lst", "blink.map"}));
  EXPECT_EQ(ReadText(folder.Path("blink.map")), "# agsi-asm symbol map: NAME ADDRESS (hexadecimal), by address\n"
                                                "main 0x00C000\n");
  EXPECT_NE(ReadText(folder.Path("blink.lst")).find("00C000   CC 00            2  main: NOP\n"), std::string::npos);
  const auto copy = RunCommand(std::string(OBJCOPY) + " -I ihex -O binary " + Quote(folder.Path("blink.hex")) + " " +
                               Quote(folder.Path("blink.bin")));
  ASSERT_EQ(copy.status, 0) << copy.output;
  EXPECT_EQ(ReadText(folder.Path("blink.bin")), std::string("\xCC\x00ok", 4));
}

TEST(Program, FaultsGiveFileLineStatusOneAndNoOutput) {
  ScratchFolder folder;
  folder.Write("parts.inc", " DB 1\n DB bad_name\n");
  const std::string source = folder.Write("broken.asm", " NOP\n INCLUDE \"parts.inc\"\n DW 70000h\n");
  const auto run = RunCommand(kProgram + " -o " + Quote(folder.Path("out.hex")) + " -l " +
                              Quote(folder.Path("out.lst")) + " -m " + Quote(folder.Path("out.map")) + " " +
                              Quote(source));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, folder.Path("parts.inc") + ":2: undefined symbol 'bad_name'\n" + source +
                            ":3: value 458752 out of range for a word (-32768..65535)\n");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"broken.asm", "parts.inc"}));
}

TEST(Program, AnOutputThatCannotBeWrittenLeavesNoneOfTheOthers) {
  ScratchFolder folder;
  const std::string source = folder.Write("ok.asm", " NOP\n");
  const std::string listing = folder.Path("no/such/folder/ok.lst");
  const auto run = RunCommand(kProgram + " -l " + Quote(listing) + " " + Quote(source));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "agsi-asm: " + listing +
                            ": cannot create a temporary file beside it: No such file or directory\n");
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"ok.asm"});
}

TEST(Program, UsageFaults) {
  ScratchFolder folder;
  const std::string source = folder.Write("x.asm", " NOP\n");
  struct Case {
    std::string args;
    int status;
    std::string output;
  } cases[] = {
      {"", 2, "agsi-asm: no source file\nTry 'agsi-asm --help'.\n"},
      {"--bogus", 2, "agsi-asm: unknown option '--bogus'\nTry 'agsi-asm --help'.\n"},
      {"-o", 2, "agsi-asm: -o needs a file name\nTry 'agsi-asm --help'.\n"},
      {Quote(source) + " -o " + Quote(source), 2,
       "agsi-asm: the output '" + source + "' would overwrite the source\nTry 'agsi-asm --help'.\n"},
      {Quote(folder.Path("none.asm")), 1, folder.Path("none.asm") + ": cannot read '" + folder.Path("none.asm") + "'\n"},
      {"--version", 0, std::string("agsi-asm ") + AGSI_ASM_VERSION + "\n"},
  };
  for (const Case& c : cases) {
    const auto run = RunCommand(kProgram + " " + c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.output, c.output) << c.args;
  }
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"x.asm"});
  const auto help = RunCommand(kProgram + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: agsi-asm [OPTIONS] SOURCE"), std::string::npos);
}

}  // namespace
}  // namespace agsi::assembler
