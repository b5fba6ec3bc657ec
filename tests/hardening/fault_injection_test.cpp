// Our host refuses the service calls of a plug-in's start-up one at a time:
// for every n, the n-th call of the start-up fails. Initialisation then
// reports failure exactly as the start-up rules say (the first failing step
// ends it, its earlier steps stay in place, only the results that the
// rules examine count), nothing crashes while the program and the user go
// on, and a plug-in whose initialisation failed is never reset and never
// offered in the menu. A window that cannot be created (this process has no
// Qt application) leaves its slot closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "call_refusals.h"
#include "simulator.h"

namespace {

using agsi::host::AccessViolation;
using agsi::host::PluginError;
using agsi::host::Service;
using agsi::host::Simulator;
using agsi::host::TraceKind;

struct PluginCase {
  const char* name;
  const char* path;
  const char* menuText;
  // Calls per start-up step, in order: a failing step makes all of its
  // calls, then start-up ends.
  std::vector<std::size_t> callsPerStep;
  // Services whose results the start-up does not examine: refusing them
  // does not fail it.
  std::set<Service> unexamined;
};

// Glyphpane: the two map commands; ADDRSEL3 and BUSCON3; LCD_STATUS; four
// memory watches, two register watches and three timers; the menu entry.
// Keylamp: thirteen virtual registers; four register watches, six timers,
// six key watches; the menu entry.
const PluginCase kPlugins[] = {
    {"Glyphpane", GLYPHPANE_PATH, "LCD-Module", {2, 2, 1, 9, 1},
     {Service::kExecuteCommand, Service::kDefineSfr, Service::kCreateTimer}},
    {"Keylamp", KEYLAMP_PATH, "Key/LEDs", {13, 16, 1}, {}},
};

void PrintTo(const PluginCase& plugin, std::ostream* out) { *out << plugin.name; }

// One service call of the start-up, as the host's trace shows it.
struct Call {
  Service service;
  int occurrence;  // 1 = the service's first call in the start-up
  std::string text;
};

// The trace prefixes of the services that the host can refuse.
struct TracedService {
  TraceKind kind;
  std::string_view prefix;
  Service service;
};
constexpr TracedService kTracedServices[] = {
    {TraceKind::kService, "AgsiExecuteCommand(", Service::kExecuteCommand},
    {TraceKind::kService, "AgsiDefineSFR(", Service::kDefineSfr},
    {TraceKind::kService, "AgsiDefineVTR(", Service::kDefineVtr},
    {TraceKind::kService, "AgsiSetWatchOnMemory(", Service::kSetWatchOnMemory},
    {TraceKind::kService, "AgsiSetWatchOnSFR(", Service::kSetWatchOnSfr},
    {TraceKind::kService, "AgsiSetWatchOnVTR(", Service::kSetWatchOnVtr},
    {TraceKind::kService, "AgsiCreateTimer(", Service::kCreateTimer},
    {TraceKind::kService, "AgsiDefineMenuItem(", Service::kDefineMenuItem},
    {TraceKind::kTimer, "timer ", Service::kSetTimer},
    {TraceKind::kRegister, "write ", Service::kWriteVtr},
};

// Records the trace: the start-up's refusable calls and the entry calls.
class Recorder {
 public:
  explicit Recorder(Simulator& sim) {
    sim.SetTraceSink([this](TraceKind kind, std::string_view text) {
      lines_.emplace_back(text);
      for (const TracedService& traced : kTracedServices) {
        if (kind == traced.kind && text.starts_with(traced.prefix)) {
          const int occurrence = ++counts_[static_cast<int>(traced.service)];
          calls_.push_back(Call{traced.service, occurrence, std::string(text)});
        }
      }
    });
  }
  const std::vector<Call>& Calls() const { return calls_; }
  std::size_t Count(std::string_view part) const {
    std::size_t n = 0;
    for (const std::string& line : lines_) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

 private:
  std::vector<std::string> lines_;
  std::vector<Call> calls_;
  int counts_[static_cast<int>(Service::kCount)] = {};
};

// The start-up's calls when the host refuses nothing.
std::vector<Call> CleanStartUp(const PluginCase& plugin) {
  Simulator sim;
  Recorder recorder(sim);
  sim.Load(plugin.path);
  return recorder.Calls();
}

// The program and the user go on with whatever the start-up left: every
// chip register written, every virtual register edited and read, the bus
// addresses accessed, the clock run past every timer, a reset.
void GoOn(Simulator& sim) {
  std::vector<uint32_t> sfrs;
  for (const agsi::host::ChipRegister& sfr : sim.Sfrs()) sfrs.push_back(sfr.address);
  for (const uint16_t value : {uint16_t{0xFFFF}, uint16_t{0x0000}, uint16_t{0x0600}}) {
    for (const uint32_t address : sfrs) sim.WriteSfr(address, value);
  }
  sim.ReadSfr(agsi::host::kP2);
  for (uintptr_t handle = 1; handle <= sim.Vtrs().size(); ++handle) {
    sim.EditVtr(handle, 0x5A);
    sim.ReadVtrAsUser(handle);
  }
  for (uint32_t address = 0x40000; address <= 0x40003; ++address) {
    try {
      sim.Write8(address, 0x38);
    } catch (const AccessViolation&) {
    }
    try {
      sim.Read8(address);
    } catch (const AccessViolation&) {
    }
  }
  sim.Advance(1'000'000);
  sim.ResetAll();
  sim.Advance(1'000'000);
}

class StartUpFaults : public ::testing::TestWithParam<PluginCase> {};

TEST_P(StartUpFaults, EachRefusedCallFailsTheStartUpAsItsRulesSay) {
  const PluginCase& plugin = GetParam();
  const std::vector<Call> clean = CleanStartUp(plugin);
  ASSERT_EQ(clean.size(), std::accumulate(plugin.callsPerStep.begin(), plugin.callsPerStep.end(), std::size_t{0}))
      << "the start-up made another number of calls than its steps";

  for (std::size_t n = 0; n < clean.size(); ++n) {
    const Call& refused = clean[n];
    SCOPED_TRACE("call " + std::to_string(n + 1) + " refused: " + refused.text);
    // The step of the refused call, and the number of calls up to its end.
    std::size_t stepEnd = 0;
    for (const std::size_t calls : plugin.callsPerStep) {
      stepEnd += calls;
      if (n < stepEnd) break;
    }
    const bool wantInitialised = plugin.unexamined.contains(refused.service);

    Simulator sim;
    Recorder recorder(sim);
    agsi::testing::CallRefusals refusals(sim);
    refusals.Refuse(refused.service, refused.occurrence);
    bool initialised = true;
    try {
      sim.Load(plugin.path);
    } catch (const PluginError& e) {
      initialised = false;
      EXPECT_NE(std::string(e.what()).find("initialisation failed (entry code 1)"), std::string::npos) << e.what();
    }
    EXPECT_EQ(initialised, wantInitialised);
    ASSERT_EQ(sim.Plugins().size(), 1u);
    EXPECT_EQ(sim.Plugins().front()->initialised, wantInitialised);
    // The refused call is not traced under its name: one call fewer.
    const std::size_t wantCalls = (wantInitialised ? clean.size() : stepEnd) - 1;
    EXPECT_EQ(recorder.Calls().size(), wantCalls) << "the start-up went on past the failing step, or stopped early";

    GoOn(sim);
    EXPECT_EQ(recorder.Count("AgsiEntry(3)"), wantInitialised ? 1u : 0u) << "reset of a plug-in whose start-up failed";
    EXPECT_EQ(sim.FindMenuEntry(plugin.menuText) != nullptr, wantInitialised);
    EXPECT_EQ(sim.MenuEntries().empty(), !wantInitialised);
  }
}

TEST_P(StartUpFaults, AWindowThatCannotBeCreatedLeavesTheSlotClosed) {
  const PluginCase& plugin = GetParam();
  Simulator sim;
  sim.Load(plugin.path);
  sim.ResetAll();
  MenuEntry* entry = sim.FindMenuEntry(plugin.menuText);
  ASSERT_NE(entry, nullptr);
  for (int selection = 0; selection < 3; ++selection) {
    sim.SelectMenuEntry(entry);  // no Qt application here: no window
    EXPECT_EQ(entry->slot->window, 0u) << "selection " << selection;
    sim.UpdateWindows();
    sim.CloseWindows();
    EXPECT_EQ(entry->slot->window, 0u);
  }
  GoOn(sim);
  EXPECT_EQ(entry->slot->window, 0u);
}

INSTANTIATE_TEST_SUITE_P(Plugins, StartUpFaults, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<PluginCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
