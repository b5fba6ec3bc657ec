// Keylamp's model as every key panel fuzz target drives and checks it:
// the built libkeylamp.so loaded into our host core through a host module
// that watches its scans, driven by the program's writes of P2, DP2, P8
// and DP8 and its reads of port 2, the user's edits of KEYn, LEDn and
// PORT2, the clock with the digits' timers, resets, and another plug-in's
// watch on PORT2 that edits a key register in the middle of a scan. No
// toolkit: the window target adds the panel's events on top.
#pragma once

#include <cstdint>

#include "fuzz_input.h"
#include "port_scanner.h"
#include "reused_host.h"
#include "simulator.h"

namespace agsi::fuzz::keypanel {

// The model's events, in the order of their codes.
enum ModelEvent : uint8_t {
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
  kForeignWatch,
  kModelEventCount
};

// Loads Keylamp into a reused host (with `flushWindows` for a target
// that opens its window) and finds its scanner and the scan observation.
ReusedHost& StartHost(std::function<void()> flushWindows = nullptr);

// The host in its start state for the next input, with nothing observed
// yet and no foreign watch armed.
agsi::host::Simulator& FreshInput();

const keylamp::PortScanner& Scanner();

// Runs one model event, its arguments read from the input.
void RunModelEvent(agsi::host::Simulator& sim, ModelEvent event, FuzzInput& in);

// What must hold of the registers and the scans after any event.
void CheckModel();

uint32_t VtrValue(uintptr_t handle);
uintptr_t LedVtr(int digit);

}  // namespace agsi::fuzz::keypanel
