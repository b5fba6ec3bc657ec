// What the observing host module saw of Keylamp's scans since the fuzz
// target last cleared it.
#pragma once

#include <cstdint>

struct ScanObservation {
  uint32_t scans = 0;
  uint32_t mostCallsOfAScan = 0;
  uint32_t nestedScans = 0;
  uint32_t callsOfNestedScans = 0;
};

// Exported by the observing host module; the fuzz target finds it by name.
using ObservedScansFunction = ScanObservation* (*)();
