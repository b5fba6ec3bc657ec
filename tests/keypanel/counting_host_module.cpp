// A host module for cost tests: exports every Agsi* service under its own
// name, counts each call a plug-in makes, and forwards it to our real host
// module. Tests install it with Simulator::UseHostModule before loading.
#include <cstdint>

#include "agsi.h"

#define AGSI_REAL_HOST_MODULE KEYLAMP_REAL_HOST_MODULE

namespace {

uint32_t hostCalls = 0;

void CountHostCall() { ++hostCalls; }
AgsiCallback WatchCallback(AgsiCallback callback) { return callback; }

}  // namespace

#include "forwarding_host_module.inc"

// Calls made through this module since the last reset of the count.
AGSI_FORWARDING_EXPORT uint32_t CountedHostCalls() { return hostCalls; }
AGSI_FORWARDING_EXPORT void ResetCountedHostCalls() { hostCalls = 0; }
