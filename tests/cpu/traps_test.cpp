// Every trap (program traps.asm): the vector reached, the flag in TFR, the
// CPU level in PSW and the return address. TFR bits and vectors as the
// manual's trap table gives them: STKOF bit 14 (vector 10h), STKUF bit 13
// (18h), class B traps at 28h with UNDOPC bit 7, PRTFLT bit 3, ILLOPA
// bit 2, ILLINA bit 1; hardware traps raise the level to 15, TRAP #n
// keeps it.
#include <fstream>
#include <map>

#include "cpu_test_support.h"

namespace agsi::cpu::testing {
namespace {

std::map<std::string, std::uint32_t> Symbols(const std::string& program) {
  std::ifstream file(std::string(CPU_TEST_PROGRAMS) + "/" + program + ".map");
  std::map<std::string, std::uint32_t> symbols;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.find(' ');
    symbols[line.substr(0, space)] = static_cast<std::uint32_t>(std::stoul(line.substr(space + 1), nullptr, 16));
  }
  return symbols;
}

TEST(Traps, EachTrapReachesItsVectorWithItsFlag) {
  Board board("traps");
  const auto symbols = Symbols("traps");
  const auto at = [&](const std::string& label) {
    const auto it = symbols.find(label);
    EXPECT_NE(it, symbols.end()) << label;
    return it == symbols.end() ? 0u : it->second;
  };
  board.RunToEnd();
  struct Expected {
    const char* what;
    std::uint16_t tfr;
    std::uint16_t level;  // PSW AND F800h in the handler
    std::uint32_t returnAddress;
  };
  const Expected expected[] = {
      {"undefined opcode", 0x0080, 0xF000, at("after_undefined")},
      {"protected instruction fault", 0x0008, 0xF000, at("after_protected")},
      {"illegal word operand access", 0x0004, 0xF000, at("after_odd_operand")},
      {"illegal instruction access: the odd target is pushed", 0x0002, 0xF000, 0x0301},
      {"a return to an odd address traps at the fetch", 0x0002, 0xF000, at("nulls") + 1},
      {"stack overflow", 0x4000, 0xF000, at("after_overflow")},
      {"stack underflow", 0x2000, 0xF000, at("after_underflow")},
      {"TRAP #20h", 0x0000, 0x0000, at("after_trap")},
      {"jump into unmapped memory", 0x0002, 0xF000, 0x0000},
  };
  int index = 0;
  for (const Expected& e : expected) {
    EXPECT_EQ(board.Result(index++), e.tfr) << e.what << ": TFR";
    EXPECT_EQ(board.Result(index++), e.level) << e.what << ": PSW level";
    EXPECT_EQ(board.Result(index++), e.returnAddress & 0xFFFF) << e.what << ": return IP";
  }
  EXPECT_EQ(board.ResultCount(), index);
}

TEST(Traps, AVectorWithoutCodeStopsTheRunNamingIt) {
  Board board("trap_without_vector");
  const Stop stop = board.Run();
  EXPECT_EQ(stop.reason, StopReason::kFault) << stop.message;
  EXPECT_EQ(stop.address, 0x000004u) << "the instruction that trapped";
  EXPECT_NE(stop.message.find("0x000028"), std::string::npos) << stop.message;
}

}  // namespace
}  // namespace agsi::cpu::testing
