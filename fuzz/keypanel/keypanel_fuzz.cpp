// Keylamp under fuzz: the built libkeylamp.so loaded into our host core
// (through a host module that watches its scans), reset, and driven by a
// stream of host events decoded from the input: the program's writes of
// P2, DP2, P8 and DP8 and its reads of port 2, the user's edits of KEYn,
// LEDn and PORT2, the clock with the digits' timers, resets, and the panel
// window on Qt's offscreen platform (opened, closed, keys clicked, the mode
// changed, keys pressed, ticks delivered, updates). Another plug-in's watch
// on PORT2 may edit a key register in the middle of a scan. After every
// event what must hold is checked.
#include <dlfcn.h>

#include <QCheckBox>
#include <QWidget>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "library_symbol.h"
#include "offscreen_app.h"
#include "panel_template.h"
#include "port_scanner.h"
#include "reused_host.h"
#include "scan_observation.h"
#include "simulator.h"
#include "window_access.h"

namespace {

using agsi::fuzz::FuzzInput;
using agsi::host::Simulator;
namespace program = agsi::host::program;

constexpr std::size_t kMaxEvents = 4096;
constexpr uint32_t kMostCallsOfAScan = 24;
constexpr uint32_t kWordMask = 0xFFFF;

const keylamp::PortScanner* model = nullptr;  // read, never written
ScanObservation* scans = nullptr;
agsi::fuzz::ReusedHost* host = nullptr;

// PORT2 as the last write left it: false after a plug-in's write (a scan or
// the reset), true after the user's edit, which no scan has followed yet,
// or after a key changed inside a scan, where the nested scan is skipped.
bool port2FromUser = false;
// Another plug-in's watch on PORT2, armed by a fuzz event: at the next
// write of PORT2 by Keylamp it edits a key register.
struct ForeignEdit {
  bool armed = false;
  uintptr_t key = 0;
  uint32_t value = 0;
} foreignEdit;

Simulator& Sim() { return host->sim(); }

uint32_t VtrValue(uintptr_t handle) { return Sim().Vtrs().at(handle - 1).value; }
uint16_t SfrValue(uint32_t address) {
  for (const agsi::host::ChipRegister& sfr : Sim().Sfrs()) {
    if (sfr.address == address) return sfr.value;
  }
  return 0;
}
uintptr_t KeyVtr(int line) { return model->panelVtrs[keylamp::kFirstKeyVtr + line].handle; }
uintptr_t LedVtr(int digit) { return model->panelVtrs[keylamp::kFirstLedVtr + digit].handle; }
uintptr_t Port2Vtr() { return model->panelVtrs[keylamp::kPort2Vtr].handle; }

void OnPort2Written() {
  port2FromUser = Sim().IsSimulatorAccess() != 0;
  if (port2FromUser || !foreignEdit.armed) return;
  foreignEdit.armed = false;
  Sim().EditVtr(foreignEdit.key, foreignEdit.value);
  port2FromUser = true;  // the key changed after the scan had read it
}

struct Session {
  Simulator& sim;
  MenuEntry* entry = nullptr;
  // Keys whose box was checked by a click in automatic mode; of these, the
  // ones still checked are pending their automatic release.
  std::bitset<keylamp::kKeyCount> autoPressed;
};

QWidget* Window(Session& s) { return program::FindSlotWindow(*s.entry); }

QCheckBox* KeyBox(QWidget* window, int key) {
  return qobject_cast<QCheckBox*>(program::FindControl(window, keylamp::kFirstKeyControl + key));
}

std::bitset<keylamp::kKeyCount> CheckedBoxes(QWidget* window) {
  std::bitset<keylamp::kKeyCount> checked;
  if (window == nullptr) return checked;
  for (int key = 0; key < keylamp::kKeyCount; ++key) checked[key] = KeyBox(window, key)->isChecked();
  return checked;
}

bool AutomaticMode(QWidget* window) {
  return program::SelectedIndex(program::FindControl(window, keylamp::kModeList)) == keylamp::kAutomaticMode;
}

// ---- what must hold ---------------------------------------------------------

void CheckRegisters() {
  for (int digit = 0; digit < keylamp::kScanLineCount; ++digit) {
    FUZZ_CHECK(VtrValue(LedVtr(digit)) <= 0xFF, "LED%d = 0x%X", digit, VtrValue(LedVtr(digit)));
    FUZZ_CHECK(VtrValue(KeyVtr(digit)) <= 0xFF, "KEY%d = 0x%X", digit, VtrValue(KeyVtr(digit)));
  }
  const uint32_t port2 = VtrValue(Port2Vtr());
  FUZZ_CHECK(port2 <= kWordMask, "PORT2 = 0x%X", port2);
  if (port2FromUser) return;
  // The last scan's port values are the registers as they stand: every
  // write of them runs a scan. So are the keys: every edit of a key
  // register runs one too.
  const uint32_t p2 = SfrValue(keylamp::kP2Address);
  const uint32_t dp2 = SfrValue(keylamp::kDP2Address);
  const uint32_t selected = keylamp::SelectedScanLines(p2, dp2);
  uint32_t keys = 0;
  for (int line = 0; line < keylamp::kScanLineCount; ++line) {
    if ((selected >> line & 1) != 0) keys |= VtrValue(KeyVtr(line));
  }
  const uint32_t want = keylamp::ComposePort2(keys, port2, p2, dp2);
  FUZZ_CHECK(port2 == want, "PORT2 = 0x%04X, want 0x%04X from P2 0x%04X, DP2 0x%04X, keys 0x%02X", port2, want, p2,
             dp2, keys);
}

void CheckScans() {
  FUZZ_CHECK(scans->mostCallsOfAScan <= kMostCallsOfAScan, "a scan made %u host calls", scans->mostCallsOfAScan);
  FUZZ_CHECK(scans->callsOfNestedScans == 0, "%u nested scans made %u host calls", scans->nestedScans,
             scans->callsOfNestedScans);
  FUZZ_CHECK(model->scanInProgress == 0, "a scan is still marked in progress after the event");
  for (const keylamp::LedTimer& timer : model->ledTimers) {
    FUZZ_CHECK(timer.armed <= 1, "a digit timer armed = %u", timer.armed);
  }
}

void CheckPendingKeys(Session& s) {
  QWidget* window = Window(s);
  if (window == nullptr) return;
  const std::size_t pending = (s.autoPressed & CheckedBoxes(window)).count();
  FUZZ_CHECK(pending <= 1, "%zu keys pending their automatic release", pending);
}

void CheckAll(Session& s) {
  CheckRegisters();
  CheckScans();
  CheckPendingKeys(s);
}

// The program's read of port 2: the pins, as the host composes them.
void ReadPort2() {
  const uint16_t pins = Sim().ReadSfr(agsi::host::kP2);
  const uint32_t dp2 = SfrValue(keylamp::kDP2Address);
  const uint32_t want = (SfrValue(keylamp::kP2Address) & dp2) | (VtrValue(Port2Vtr()) & ~dp2 & kWordMask);
  FUZZ_CHECK(pins == want, "program reads P2 = 0x%04X, want 0x%04X", pins, want);
}

// ---- events -----------------------------------------------------------------

// A window event, with the boxes it changes recorded as pressed in
// automatic mode or not.
template <typename Body>
void OnWindow(Session& s, Body&& body) {
  QWidget* window = Window(s);
  if (window == nullptr) return;
  const std::bitset<keylamp::kKeyCount> before = CheckedBoxes(window);
  body(window);
  window = Window(s);
  if (window == nullptr) {
    s.autoPressed.reset();  // the next window starts with every box released
    return;
  }
  const std::bitset<keylamp::kKeyCount> after = CheckedBoxes(window);
  const bool automatic = AutomaticMode(window);
  for (int key = 0; key < keylamp::kKeyCount; ++key) {
    if (before[key] == after[key]) continue;
    s.autoPressed[key] = after[key] && automatic;
  }
}

void AdvanceToNextDeadline(Session& s, uint8_t slack) {
  const std::optional<uint64_t> deadline = s.sim.NextDeadline();
  if (!deadline) return;
  const uint64_t target = *deadline + (slack % 3) - 1;
  if (target > s.sim.Clock()) s.sim.Advance(target - s.sim.Clock());
}

enum Event : uint8_t {
  kWriteP2,
  kWriteDP2,
  kWriteP8,
  kWriteDP8,
  kMultiplexStep,
  kEditKey,
  kEditLed,
  kEditPort2,
  kReadPort2,
  kAdvanceShort,
  kAdvanceToDeadline,
  kAdvanceLong,
  kReset,
  kToggleWindow,
  kClickKey,
  kSelectMode,
  kKeyInWindow,
  kTick,
  kUpdate,
  kCloseWindows,
  kForeignWatch,
  kEventCount
};

void RunEvent(Session& s, FuzzInput& in) {
  const auto event = static_cast<Event>(in.Byte() % kEventCount);
  switch (event) {
    case kWriteP2: s.sim.WriteSfr(agsi::host::kP2, in.Word()); break;
    case kWriteDP2: s.sim.WriteSfr(agsi::host::kDP2, in.Word()); break;
    case kWriteP8: s.sim.WriteSfr(agsi::host::kP8, in.Word()); break;
    case kWriteDP8: s.sim.WriteSfr(agsi::host::kDP8, in.Word()); break;
    case kMultiplexStep: {
      // As firmware selects one line: segments, then that line alone.
      const int line = in.Byte() % keylamp::kScanLineCount;
      s.sim.WriteSfr(agsi::host::kDP8, 0x00FF);
      s.sim.WriteSfr(agsi::host::kP8, in.Byte());
      s.sim.WriteSfr(agsi::host::kDP2, 0x003F);
      s.sim.WriteSfr(agsi::host::kP2, static_cast<uint16_t>(0x3F & ~(1u << line)));
      break;
    }
    case kEditKey: {
      const int line = in.Byte() % keylamp::kScanLineCount;
      s.sim.EditVtr(KeyVtr(line), in.Long());
      break;
    }
    case kEditLed: {
      const int digit = in.Byte() % keylamp::kScanLineCount;
      s.sim.EditVtr(LedVtr(digit), in.Long());
      break;
    }
    case kEditPort2: s.sim.EditVtr(Port2Vtr(), in.Long()); break;
    case kReadPort2: ReadPort2(); break;
    case kAdvanceShort: s.sim.Advance(uint64_t{in.Word()} * 16); break;
    case kAdvanceToDeadline: AdvanceToNextDeadline(s, in.Byte()); break;
    case kAdvanceLong: s.sim.Advance(in.Long()); break;
    case kReset: s.sim.ResetAll(); break;
    case kToggleWindow:
      if (Window(s) != nullptr) {
        OnWindow(s, [&](QWidget*) { s.sim.SelectMenuEntry(s.entry); });
      } else {
        s.sim.SelectMenuEntry(s.entry);
      }
      break;
    case kClickKey: {
      const int key = in.Byte() % keylamp::kKeyCount;
      OnWindow(s, [&](QWidget* window) { program::Click(KeyBox(window, key)); });
      break;
    }
    case kSelectMode: {
      const int mode = in.Byte() % 2;
      OnWindow(s, [&](QWidget* window) {
        program::SelectItem(program::FindControl(window, keylamp::kModeList), mode);
      });
      break;
    }
    case kKeyInWindow: {
      static constexpr const char* kKeys[] = {"Space", "Tab", "Escape", "Enter", "Up", "Down"};
      const char* key = kKeys[in.Byte() % 6];
      OnWindow(s, [&](QWidget* window) { program::PressKey(window, key); });
      break;
    }
    case kTick: OnWindow(s, [&](QWidget* window) { agsi::fuzz::DeliverWindowTicks(window); }); break;
    case kUpdate:
      s.sim.UpdateWindows();
      agsi::fuzz::RunPostedEvents();
      break;
    case kCloseWindows: OnWindow(s, [&](QWidget*) { s.sim.CloseWindows(); }); break;
    case kForeignWatch:
      foreignEdit = {true, KeyVtr(in.Byte() % keylamp::kScanLineCount), in.Byte()};
      break;
    case kEventCount: break;
  }
}

void WatchPort2(Simulator& sim) {
  const uintptr_t port2 = sim.FindVtr("PORT2").value_or(0);
  FUZZ_CHECK(port2 != 0, "Keylamp defined no PORT2");
  sim.SetWatchOnVtr(port2, OnPort2Written, kAgsiWriteAccess);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  agsi::fuzz::EnsureOffscreenApplication();
  host = new agsi::fuzz::ReusedHost({KEYLAMP_PATH}, OBSERVING_HOST_MODULE, WatchPort2);
  model = &agsi::fuzz::LibraryObject<keylamp::PortScanner>(reinterpret_cast<const void*>(host->Plugin(0).entry),
                                                           "_ZN7keylamp7scannerE");
  void* module = dlopen(OBSERVING_HOST_MODULE, RTLD_NOW | RTLD_NOLOAD);
  const auto observed = reinterpret_cast<ObservedScansFunction>(module != nullptr ? dlsym(module, "ObservedScans")
                                                                                  : nullptr);
  FUZZ_CHECK(observed != nullptr, "%s exports no ObservedScans", OBSERVING_HOST_MODULE);
  scans = observed();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  foreignEdit = {};
  Session s{host->Fresh(), nullptr, {}};
  port2FromUser = false;
  *scans = ScanObservation{};
  s.entry = s.sim.FindMenuEntry("Key/LEDs");
  FUZZ_CHECK(s.entry != nullptr, "Keylamp offers no menu entry Key/LEDs");
  CheckAll(s);

  FuzzInput in(data, size);
  for (std::size_t events = 0; !in.AtEnd() && events < kMaxEvents; ++events) {
    RunEvent(s, in);
    CheckAll(s);
  }
  return 0;
}
