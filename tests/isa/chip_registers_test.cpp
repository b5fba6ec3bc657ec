// The chip's registers: addresses and reset values as the C167 user's
// manual lists them, names found in any case, one register per name and
// per address, bit-addressable exactly where bitoff reaches.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "assembler_interface.h"
#include "chip_registers.h"

namespace isa::testing {
namespace {

struct Expected {
  const char* name;
  std::uint16_t address;
  std::uint16_t reset;
  bool bitAddressable;
};

TEST(ChipRegisters, TheCpusAndThePeripheralsRegistersAreListed) {
  const Expected expected[] = {
      {"PSW", 0xFF10, 0x0000, true},    {"SP", 0xFE12, 0xFC00, false},      {"STKOV", 0xFE14, 0xFA00, false},
      {"STKUN", 0xFE16, 0xFC00, false}, {"CP", 0xFE10, 0xFC00, false},      {"CSP", 0xFE08, 0x0000, false},
      {"DPP0", 0xFE00, 0x0000, false},  {"DPP1", 0xFE02, 0x0001, false},    {"DPP2", 0xFE04, 0x0002, false},
      {"DPP3", 0xFE06, 0x0003, false},  {"MDH", 0xFE0C, 0x0000, false},     {"MDL", 0xFE0E, 0x0000, false},
      {"MDC", 0xFF0E, 0x0000, true},    {"ZEROS", 0xFF1C, 0x0000, true},    {"ONES", 0xFF1E, 0xFFFF, true},
      {"SYSCON", 0xFF12, 0x0000, true}, {"BUSCON0", 0xFF0C, 0x0000, true},  {"BUSCON3", 0xFF18, 0x0000, true},
      {"BUSCON4", 0xFF1A, 0x0000, true}, {"ADDRSEL1", 0xFE18, 0x0000, false}, {"ADDRSEL3", 0xFE1C, 0x0000, false},
      {"ADDRSEL4", 0xFE1E, 0x0000, false}, {"TFR", 0xFFAC, 0x0000, true},   {"WDTCON", 0xFFAE, 0x0000, true},
      {"WDT", 0xFEAE, 0x0000, false},   {"S0CON", 0xFFB0, 0x0000, true},    {"S0BG", 0xFEB4, 0x0000, false},
      {"S0TBUF", 0xFEB0, 0x0000, false}, {"S0RBUF", 0xFEB2, 0x0000, false}, {"S0TIC", 0xFF6C, 0x0000, true},
      {"S0RIC", 0xFF6E, 0x0000, true},  {"S0EIC", 0xFF70, 0x0000, true},    {"T2", 0xFE40, 0x0000, false},
      {"T3", 0xFE42, 0x0000, false},    {"T4", 0xFE44, 0x0000, false},      {"T2CON", 0xFF40, 0x0000, true},
      {"T3CON", 0xFF42, 0x0000, true},  {"T4CON", 0xFF44, 0x0000, true},    {"T2IC", 0xFF60, 0x0000, true},
      {"T3IC", 0xFF62, 0x0000, true},   {"T4IC", 0xFF64, 0x0000, true},     {"P2", 0xFFC0, 0x0000, true},
      {"DP2", 0xFFC2, 0x0000, true},    {"P8", 0xFFD4, 0x0000, true},       {"DP8", 0xFFD6, 0x0000, true},
      {"ODP2", 0xF1C2, 0x0000, true},   {"XP0IC", 0xF186, 0x0000, true},    {"T7", 0xF050, 0x0000, false},
  };
  for (const Expected& e : expected) {
    const ChipRegister* reg = FindChipRegister(e.name);
    ASSERT_NE(reg, nullptr) << e.name;
    EXPECT_EQ(reg->address, e.address) << e.name;
    EXPECT_EQ(reg->resetValue, e.reset) << e.name;
    EXPECT_EQ(reg->bitAddressable, e.bitAddressable) << e.name;
    EXPECT_EQ(FindChipRegisterAt(e.address), reg) << e.name;
  }
}

TEST(ChipRegisters, NamesAreFoundInAnyCaseAndNeitherNamesNorAddressesRepeat) {
  EXPECT_EQ(FindChipRegister("p2"), FindChipRegister("P2"));
  EXPECT_EQ(FindChipRegister("BusCon3"), FindChipRegister("BUSCON3"));
  EXPECT_EQ(FindChipRegister("P2X"), nullptr);
  EXPECT_EQ(FindChipRegister(""), nullptr);
  std::set<std::string> names;
  std::set<std::uint16_t> addresses;
  for (const ChipRegister& reg : ChipRegisters()) {
    EXPECT_TRUE(names.insert(std::string(reg.name)).second) << reg.name;
    EXPECT_TRUE(addresses.insert(reg.address).second) << reg.name;
    EXPECT_EQ(reg.address % 2, 0) << reg.name;
    const bool sfr = reg.address >= 0xFE00;
    const bool esfr = reg.address >= 0xF000 && reg.address <= 0xF1FF;
    EXPECT_TRUE(sfr || esfr) << reg.name;
  }
}

}  // namespace
}  // namespace isa::testing
