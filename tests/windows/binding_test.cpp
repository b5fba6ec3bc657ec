// Binding against a host program that lacks one service: built once without
// AgsiExecuteCommand (Keylamp, which issues no host command, still binds;
// Glyphpane refuses) and once without AgsiGetClock (both refuse, although
// neither calls it). A refusing plug-in defines nothing in the host.
#include <gtest/gtest.h>
#include <windows.h>

#include "simulator.h"

namespace {

using agsi::host::PluginError;
using agsi::host::Simulator;

#if defined(AGSI_OMIT_EXECUTE_COMMAND)
#define HOST_LACKING HostWithoutCommandService
constexpr const char* kMissingService = "AgsiExecuteCommand";
constexpr bool kKeylampBinds = true;
#elif defined(AGSI_OMIT_GET_CLOCK)
#define HOST_LACKING HostWithoutClockService
constexpr const char* kMissingService = "AgsiGetClock";
constexpr bool kKeylampBinds = false;
#else
#error "built for a host that lacks one service"
#endif

void ExpectNothingDefined(const Simulator& sim) {
  EXPECT_TRUE(sim.Vtrs().empty());
  EXPECT_TRUE(sim.MappedRanges().empty());
  EXPECT_TRUE(sim.MenuEntries().empty());
}

TEST(HOST_LACKING, LacksItReally) {
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_EQ(GetProcAddress(self, kMissingService), nullptr);
  EXPECT_NE(GetProcAddress(self, "AgsiDefineVTR"), nullptr);
}

TEST(HOST_LACKING, GlyphpaneRefusesAndDefinesNothing) {
  Simulator sim;
  EXPECT_THROW(sim.Load(GLYPHPANE_PATH), PluginError);
  ExpectNothingDefined(sim);
}

TEST(HOST_LACKING, KeylampBindsOnlyWithoutTheCommandService) {
  Simulator sim;
  if (kKeylampBinds) {
    EXPECT_NO_THROW(sim.Load(KEYLAMP_LIBRARY));
    EXPECT_EQ(sim.MenuEntries().size(), 1u);
  } else {
    EXPECT_THROW(sim.Load(KEYLAMP_LIBRARY), PluginError);
    ExpectNothingDefined(sim);
  }
}

}  // namespace
