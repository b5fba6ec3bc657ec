// Both DLLs as the original host meets them: found by LoadLibrary, their one
// export by its plain name, the entry codes, and initialisation against the
// services that this test program exports from its own module.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "simulator.h"

namespace {

using agsi::host::Simulator;

struct Dll {
  const char* file;
  const char* menuText;
};
constexpr Dll kDlls[] = {{GLYPHPANE_PATH, "LCD-&Module"}, {KEYLAMP_LIBRARY, "&Key/LEDs"}};
// Test names show the DLL's file.
void PrintTo(const Dll& value, std::ostream* out) { *out << value.file; }

class EachDll : public ::testing::TestWithParam<Dll> {};

// A reset before any initialisation would run on host services not yet
// bound: it is refused. (First among the tests, so that no initialisation
// has run in this process.)
TEST_P(EachDll, RefusesAResetBeforeItsInitialisation) {
  HMODULE module = LoadLibraryA(GetParam().file);
  ASSERT_NE(module, nullptr) << GetParam().file << ": error " << GetLastError();
  const auto entry = reinterpret_cast<agsi::host::EntryFunction>(reinterpret_cast<void*>(GetProcAddress(module, "AgsiEntry")));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(3, nullptr), 0u);

  Simulator sim;
  sim.Load(GetParam().file);  // initialises
  EXPECT_EQ(entry(3, nullptr), 1u) << "once initialised, a reset is done";
  FreeLibrary(module);
}

TEST_P(EachDll, ExportsAgsiEntryUndecoratedAndAnswersTheEntryCodes) {
  HMODULE module = LoadLibraryA(GetParam().file);
  ASSERT_NE(module, nullptr) << GetParam().file << ": error " << GetLastError();
  const auto entry = reinterpret_cast<agsi::host::EntryFunction>(reinterpret_cast<void*>(GetProcAddress(module, "AgsiEntry")));
  ASSERT_NE(entry, nullptr) << "AgsiEntry is looked up by its plain name";
  EXPECT_EQ(GetProcAddress(module, "_AgsiEntry"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "AgsiEntry@8"), nullptr);

  uint32_t family = 80166;
  EXPECT_EQ(entry(0, &family), 1u);
  family = 166;
  EXPECT_EQ(entry(0, &family), 0u);
  for (uint32_t code : {2u, 4u, 100u}) EXPECT_EQ(entry(code, nullptr), 1u) << "code " << code;
}

TEST_P(EachDll, InitialisesFromTheHostProgramsOwnExports) {
  Simulator sim;
  EXPECT_EQ(sim.HostModule(), reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)))
      << "word 0 of the init block is the host program's own module";
  agsi::host::Plugin& plugin = sim.Load(GetParam().file);
  EXPECT_TRUE(plugin.initialised);
  EXPECT_NO_THROW(sim.ResetAll());
  ASSERT_EQ(sim.MenuEntries().size(), 1u);
  const MenuEntry& entry = *sim.MenuEntries().front();
  EXPECT_EQ(std::string(entry.menuText), GetParam().menuText);
  EXPECT_EQ(entry.slot->window, 0u);
  EXPECT_EQ(entry.slot->rect.left, -1);
}

INSTANTIATE_TEST_SUITE_P(Windows, EachDll, ::testing::ValuesIn(kDlls),
                         [](const ::testing::TestParamInfo<Dll>& dll) { return std::string(dll.param.file).substr(0, 5); });

}  // namespace
