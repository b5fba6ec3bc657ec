// Expressions and number forms, read through DW (a word, little-endian)
// so that each case is a value the assembler places in memory.
#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace agsi::assembler {
namespace {

using testing::ErrorsOf;

// The word `expression` gives, placed by "DW expression" after `prelude`
// (the word is the program's only data).
int WordOf(const std::string& prelude, const std::string& expression) {
  const Assembly assembly = AssembleText(prelude + "\n DW " + expression + "\n");
  EXPECT_TRUE(assembly.Ok()) << expression << "\n" << ErrorsOf(assembly);
  if (assembly.image.chunks.size() != 1 || assembly.image.chunks[0].bytes.size() != 2) {
    ADD_FAILURE() << expression << ": not one word";
    return -1;
  }
  const std::vector<std::uint8_t>& bytes = assembly.image.chunks[0].bytes;
  return bytes[0] | bytes[1] << 8;
}

TEST(Expressions, NumberFormsAndOperators) {
  struct Case {
    const char* expression;
    int word;
  } cases[] = {
      {"42", 42},
      {"0x1F", 0x1F},
      {"0X1f", 0x1F},
      {"1Fh", 0x1F},
      {"01FH", 0x1F},
      {"0FFC0h", 0xFFC0},
      {"0b101", 5},
      {"101b", 5},
      {"0B1h", 0xB1},  // a trailing H makes the B a hex digit
      {"'A'", 0x41},
      {"'\\n'", 10},
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"5-3-1", 1},
      {"100/7", 14},
      {"100%7", 2},
      {"-1", 0xFFFF},
      {"2*-3", 0xFFFA},
      {"~0 & 0FFh", 0xFF},
      {"2+3<<1", 10},      // + binds tighter than <<
      {"1|2&3", 3},        // & before |
      {"6&3^1", 3},        // & before ^
      {"1^3|4", 6},        // ^ before |
      {"8000h>>3", 0x1000},
      {"-16>>2", 0xFFFC},  // arithmetic shift
      {"+7", 7},
      {"SEG 12345h", 0x1},
      {"SOF 12345h", 0x2345},
      {"PAG 1C345h", 7},
      {"POF 1C345h", 0x0345},
      {"SOF (12345h + 1)", 0x2346},
      {"P2", 0xFFC0},  // a chip register's address
      {"dp2 + 1", 0xFFC3},
  };
  for (const Case& c : cases) EXPECT_EQ(WordOf("", c.expression), c.word) << c.expression;
}

TEST(Expressions, SymbolsDollarAndForwardReferences) {
  EXPECT_EQ(WordOf(" ORG 100h", "$ + 2"), 0x102);
  EXPECT_EQ(WordOf("LIMIT EQU 30\nlimit2 EQU LIMIT*2", "Limit2 + 1"), 61);  // names ignore case
  EXPECT_EQ(WordOf("X SET 1\nX SET X + 4", "X"), 5);
  // A label defined after its use: the value comes from the later pass.
  EXPECT_EQ(WordOf(" ORG 200h", "after\n DS 6\nafter:"), 0x208);
  EXPECT_EQ(WordOf("AHEAD EQU later + 1\n ORG 300h\nlater:", "AHEAD"), 0x301);
}

TEST(Expressions, FaultsNameTheLine) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {" DW 12G", "<text>:1: malformed number '12G'"},
      {" DW 0x", "<text>:1: malformed number '0x'"},
      {" DW 99999999999999999999", "<text>:1: number too large"},
      {" DW 1/0", "<text>:1: division by zero"},
      {" DW 1 << 64", "<text>:1: shift count 64 out of range 0..63"},
      {"\n DW nowhere", "<text>:2: undefined symbol 'nowhere'"},
      {" DW (1+2", "<text>:1: bracket not closed"},
      {" DW 1 2", "<text>:1: unexpected '2' after the expression"},
      {" DW 'ab'+1", "<text>:1: a character constant holds one character, not 'ab'"},
      {" DW R0", "<text>:1: register R0 where a value was expected"},
      {" DW 10000h", "<text>:1: value 65536 out of range for a word (-32768..65535)"},
      {" DB -129", "<text>:1: value -129 out of range for a byte (-128..255)"},
      {" DW 'x", "<text>:1: string not closed"},
      {" DW 1 ! 2", "<text>:1: unexpected character '!'"},
      {"R3 EQU 1", "<text>:1: 'R3' is a reserved name"},
      {"P2 EQU 1", "<text>:1: 'P2' is a reserved name"},
      {"A EQU 1\na equ 2", "<text>:2: 'a' is already defined at <text>:1"},
  };
  for (const Case& c : cases) {
    const Assembly assembly = AssembleText(c.source);
    ASSERT_FALSE(assembly.Ok()) << c.source;
    EXPECT_EQ(assembly.errors.front().ToString(), c.error) << c.source;
  }
}

TEST(Expressions, DeepNestingIsAFaultNotACrash) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  const Assembly assembly = AssembleText(" DW " + deep);
  ASSERT_FALSE(assembly.Ok());
  EXPECT_EQ(assembly.errors.front().ToString(), "<text>:1: expression nested too deeply");
  const Assembly unary = AssembleText(" DW " + std::string(100000, '-') + "1");
  ASSERT_FALSE(unary.Ok());
  EXPECT_EQ(unary.errors.front().ToString(), "<text>:1: expression nested too deeply");
}

}  // namespace
}  // namespace agsi::assembler
