// A host module for Keylamp's fuzz target: exports every Agsi* service
// under its own name and forwards it to our real host module, counting
// each call. The watch callbacks that the plug-in hands over are wrapped,
// so that the module sees each scan: how many host calls it made, and
// whether it ran inside another one (a nested scan), which must make none.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "agsi.h"
#include "scan_observation.h"

#define AGSI_REAL_HOST_MODULE FUZZ_REAL_HOST_MODULE

namespace {

uint32_t hostCalls = 0;
int scanDepth = 0;
ScanObservation observation;

void CountHostCall() { ++hostCalls; }

// Each distinct callback gets one wrapper; Keylamp hands over one (its scan).
constexpr std::size_t kWrapperCount = 8;
std::array<AgsiCallback, kWrapperCount> wrapped{};

template <std::size_t kSlot>
void Wrapper() {
  const uint32_t before = hostCalls;
  ++scanDepth;
  wrapped[kSlot]();
  --scanDepth;
  const uint32_t calls = hostCalls - before;
  if (scanDepth == 0) {
    ++observation.scans;
    observation.mostCallsOfAScan = std::max(observation.mostCallsOfAScan, calls);
  } else {
    ++observation.nestedScans;
    observation.callsOfNestedScans += calls;
  }
}

template <std::size_t... kSlots>
constexpr std::array<AgsiCallback, kWrapperCount> MakeWrappers(std::index_sequence<kSlots...>) {
  return {Wrapper<kSlots>...};
}
constexpr std::array<AgsiCallback, kWrapperCount> kWrappers = MakeWrappers(std::make_index_sequence<kWrapperCount>());

AgsiCallback Wrap(AgsiCallback callback) {
  if (callback == nullptr) return nullptr;
  for (std::size_t slot = 0; slot < kWrapperCount; ++slot) {
    if (wrapped[slot] == callback) return kWrappers[slot];
    if (wrapped[slot] == nullptr) {
      wrapped[slot] = callback;
      return kWrappers[slot];
    }
  }
  std::fprintf(stderr, "observing host module: more than %zu watch callbacks\n", kWrapperCount);
  std::abort();
}

// The plug-in's watches run through the wrappers, which see each scan.
AgsiCallback WatchCallback(AgsiCallback callback) { return Wrap(callback); }

}  // namespace

#include "forwarding_host_module.inc"

AGSI_FORWARDING_EXPORT ScanObservation* ObservedScans() { return &observation; }
