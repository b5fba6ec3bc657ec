#include "keypanel_rig.h"

#include <dlfcn.h>

#include <optional>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "library_symbol.h"
#include "scan_observation.h"

namespace agsi::fuzz::keypanel {

namespace {

using agsi::host::Simulator;

constexpr uint32_t kMostCallsOfAScan = 24;
constexpr uint32_t kWordMask = 0xFFFF;

ReusedHost* host = nullptr;
const keylamp::PortScanner* model = nullptr;  // read, never written
ScanObservation* scans = nullptr;
// Where the chip registers that the checks read stand in the host's table.
std::size_t p2Index = 0;
std::size_t dp2Index = 0;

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

uint16_t SfrAt(std::size_t index) { return Sim().Sfrs()[index].value; }
uintptr_t KeyVtr(int line) { return model->panelVtrs[keylamp::kFirstKeyVtr + line].handle; }
uintptr_t Port2Vtr() { return model->panelVtrs[keylamp::kPort2Vtr].handle; }

void OnPort2Written() {
  port2FromUser = Sim().IsSimulatorAccess() != 0;
  if (port2FromUser || !foreignEdit.armed) return;
  foreignEdit.armed = false;
  Sim().EditVtr(foreignEdit.key, foreignEdit.value);
  port2FromUser = true;  // the key changed after the scan had read it
}

std::size_t SfrIndex(Simulator& sim, uint32_t address) {
  const std::vector<agsi::host::ChipRegister>& sfrs = sim.Sfrs();
  for (std::size_t i = 0; i < sfrs.size(); ++i) {
    if (sfrs[i].address == address) return i;
  }
  FUZZ_CHECK(false, "the host has no chip register at 0x%X", address);
  return 0;
}

// Set-up of every new simulator: the foreign watch on PORT2, and where
// P2 and DP2 stand.
void SetUpSimulator(Simulator& sim) {
  const uintptr_t port2 = sim.FindVtr("PORT2").value_or(0);
  FUZZ_CHECK(port2 != 0, "Keylamp defined no PORT2");
  sim.SetWatchOnVtr(port2, OnPort2Written, kAgsiWriteAccess);
  p2Index = SfrIndex(sim, keylamp::kP2Address);
  dp2Index = SfrIndex(sim, keylamp::kDP2Address);
}

// The program's read of port 2: the pins, as the host composes them.
void ReadPort2() {
  const uint16_t pins = Sim().ReadSfr(agsi::host::kP2);
  const uint32_t dp2 = SfrAt(dp2Index);
  const uint32_t want = (SfrAt(p2Index) & dp2) | (VtrValue(Port2Vtr()) & ~dp2 & kWordMask);
  FUZZ_CHECK(pins == want, "program reads P2 = 0x%04X, want 0x%04X", pins, want);
}

void AdvanceToNextDeadline(Simulator& sim, uint8_t slack) {
  const std::optional<uint64_t> deadline = sim.NextDeadline();
  if (!deadline) return;
  const uint64_t target = *deadline + (slack % 3) - 1;
  if (target > sim.Clock()) sim.Advance(target - sim.Clock());
}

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
  const uint32_t p2 = SfrAt(p2Index);
  const uint32_t dp2 = SfrAt(dp2Index);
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

}  // namespace

ReusedHost& StartHost(std::function<void()> flushWindows) {
  host = new ReusedHost({KEYLAMP_PATH}, OBSERVING_HOST_MODULE, SetUpSimulator, std::move(flushWindows));
  model = &LibraryObject<keylamp::PortScanner>(reinterpret_cast<const void*>(host->Plugin(0).entry),
                                               "_ZN7keylamp7scannerE");
  void* module = dlopen(OBSERVING_HOST_MODULE, RTLD_NOW | RTLD_NOLOAD);
  const auto observed = reinterpret_cast<ObservedScansFunction>(module != nullptr ? dlsym(module, "ObservedScans")
                                                                                  : nullptr);
  FUZZ_CHECK(observed != nullptr, "%s exports no ObservedScans", OBSERVING_HOST_MODULE);
  scans = observed();
  return *host;
}

Simulator& FreshInput() {
  foreignEdit = {};
  Simulator& sim = host->Fresh();
  port2FromUser = false;
  *scans = ScanObservation{};
  return sim;
}

const keylamp::PortScanner& Scanner() { return *model; }

uint32_t VtrValue(uintptr_t handle) { return Sim().Vtrs()[handle - 1].value; }
uintptr_t LedVtr(int digit) { return model->panelVtrs[keylamp::kFirstLedVtr + digit].handle; }

void RunModelEvent(Simulator& sim, ModelEvent event, FuzzInput& in) {
  switch (event) {
    case kWriteP2: sim.WriteSfr(agsi::host::kP2, in.Word()); break;
    case kWriteDP2: sim.WriteSfr(agsi::host::kDP2, in.Word()); break;
    case kWriteP8: sim.WriteSfr(agsi::host::kP8, in.Word()); break;
    case kWriteDP8: sim.WriteSfr(agsi::host::kDP8, in.Word()); break;
    case kMultiplexStep: {
      // As firmware selects one line: segments, then that line alone.
      const int line = in.Byte() % keylamp::kScanLineCount;
      sim.WriteSfr(agsi::host::kDP8, 0x00FF);
      sim.WriteSfr(agsi::host::kP8, in.Byte());
      sim.WriteSfr(agsi::host::kDP2, 0x003F);
      sim.WriteSfr(agsi::host::kP2, static_cast<uint16_t>(0x3F & ~(1u << line)));
      break;
    }
    case kEditKey: {
      const int line = in.Byte() % keylamp::kScanLineCount;
      sim.EditVtr(KeyVtr(line), in.Long());
      break;
    }
    case kEditLed: {
      const int digit = in.Byte() % keylamp::kScanLineCount;
      sim.EditVtr(LedVtr(digit), in.Long());
      break;
    }
    case kEditPort2: sim.EditVtr(Port2Vtr(), in.Long()); break;
    case kReadPort2: ReadPort2(); break;
    case kAdvanceShort: sim.Advance(uint64_t{in.Word()} * 16); break;
    case kAdvanceToDeadline: AdvanceToNextDeadline(sim, in.Byte()); break;
    case kAdvanceLong: sim.Advance(in.Long()); break;
    case kReset: sim.ResetAll(); break;
    case kForeignWatch: {
      const uintptr_t key = KeyVtr(in.Byte() % keylamp::kScanLineCount);
      foreignEdit = {true, key, in.Byte()};
      break;
    }
    case kModelEventCount: break;
  }
}

void CheckModel() {
  CheckRegisters();
  CheckScans();
}

}  // namespace agsi::fuzz::keypanel
