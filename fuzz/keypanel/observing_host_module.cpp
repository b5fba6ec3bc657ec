// A host module for Keylamp's fuzz target: exports every Agsi* service
// under its own name and forwards it to our real host module, counting
// each call. The watch callbacks that the plug-in hands over are wrapped,
// so that the module sees each scan: how many host calls it made, and
// whether it ran inside another one (a nested scan), which must make none.
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "agsi.h"
#include "scan_observation.h"

#define AGSI_FUZZ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

uint32_t hostCalls = 0;
int scanDepth = 0;
ScanObservation observation;

void* RealService(const char* name) {
  static void* realModule = dlopen(FUZZ_REAL_HOST_MODULE, RTLD_NOW | RTLD_LOCAL);
  void* service = realModule != nullptr ? dlsym(realModule, name) : nullptr;
  if (service == nullptr) {
    std::fprintf(stderr, "%s: no service %s\n", FUZZ_REAL_HOST_MODULE, name);
    std::abort();
  }
  return service;
}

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

}  // namespace

AGSI_FUZZ_EXPORT ScanObservation* ObservedScans() { return &observation; }

#define AGSI_COUNTED_SERVICE(Result, name, parameters, arguments)                    \
  AGSI_FUZZ_EXPORT Result name parameters {                                          \
    ++hostCalls;                                                                     \
    static const auto real = reinterpret_cast<decltype(&::name)>(RealService(#name)); \
    return real arguments;                                                           \
  }

AGSI_COUNTED_SERVICE(uint32_t, AgsiExecuteCommand, (const char* c), (c))
AGSI_COUNTED_SERVICE(uint32_t, AgsiDefineSFR, (const char* n, uint32_t a, uint32_t t, uint32_t z), (n, a, t, z))
AGSI_COUNTED_SERVICE(uintptr_t, AgsiDefineVTR, (const char* n, uint32_t t, uint32_t v), (n, t, v))
AGSI_COUNTED_SERVICE(uint32_t, AgsiSetWatchOnMemory, (uint32_t f, uint32_t l, AgsiCallback c, uint32_t k),
                     (f, l, Wrap(c), k))
AGSI_COUNTED_SERVICE(uint32_t, AgsiSetWatchOnSFR, (uint32_t a, AgsiCallback c, uint32_t k), (a, Wrap(c), k))
AGSI_COUNTED_SERVICE(uint32_t, AgsiSetWatchOnVTR, (uintptr_t v, AgsiCallback c, uint32_t k), (v, Wrap(c), k))
AGSI_COUNTED_SERVICE(uintptr_t, AgsiCreateTimer, (AgsiCallback c), (c))
AGSI_COUNTED_SERVICE(uint32_t, AgsiSetTimer, (uintptr_t t, uint32_t c), (t, c))
AGSI_COUNTED_SERVICE(uint32_t, AgsiReadSFR, (uint32_t a, uint32_t* v, uint32_t* s, uint32_t m), (a, v, s, m))
AGSI_COUNTED_SERVICE(uint32_t, AgsiReadVTR, (uintptr_t h, uint32_t* v), (h, v))
AGSI_COUNTED_SERVICE(uint32_t, AgsiWriteVTR, (uintptr_t h, uint32_t v), (h, v))
AGSI_COUNTED_SERVICE(uint32_t, AgsiReadMemory, (uint32_t a, uint32_t n, uint8_t* b), (a, n, b))
AGSI_COUNTED_SERVICE(uint32_t, AgsiWriteMemory, (uint32_t a, uint32_t n, const uint8_t* b), (a, n, b))
AGSI_COUNTED_SERVICE(uint32_t, AgsiDefineMenuItem, (MenuEntry* e), (e))
AGSI_COUNTED_SERVICE(uint32_t, AgsiHandleFocus, (uintptr_t w), (w))
AGSI_COUNTED_SERVICE(uint32_t, AgsiDeclareInterrupt, (uint32_t v, uint32_t c, const char* n), (v, c, n))
AGSI_COUNTED_SERVICE(uint32_t, AgsiWriteSFR, (uint32_t a, uint32_t v, uint32_t m), (a, v, m))
AGSI_COUNTED_SERVICE(uint32_t, AgsiSetSFRReadValue, (uint32_t v), (v))
AGSI_COUNTED_SERVICE(uint32_t, AgsiGetLastMemoryAddress, (), ())
AGSI_COUNTED_SERVICE(uint32_t, AgsiIsSimulatorAccess, (), ())
AGSI_COUNTED_SERVICE(uint64_t, AgsiGetClock, (), ())
AGSI_COUNTED_SERVICE(uint32_t, AgsiGetProgramCounter, (), ())
AGSI_COUNTED_SERVICE(uint32_t, AgsiIsInInterrupt, (), ())
AGSI_COUNTED_SERVICE(uint32_t, AgsiIsSleeping, (), ())
AGSI_COUNTED_SERVICE(uint32_t, AgsiStopSimulator, (), ())
AGSI_COUNTED_SERVICE(uint32_t, AgsiTriggerReset, (), ())
AGSI_COUNTED_SERVICE(uint32_t, AgsiUpdateWindows, (), ())
