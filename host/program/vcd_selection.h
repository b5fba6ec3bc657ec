// What a Value Change Dump records: the signals whose names match the
// user's patterns (--vcd-signals) over a stretch of the run (--vcd-from,
// --vcd-to). Signal names are "scope.name": "sfr.P2", "vtr.LED0",
// "bus.address", "lcd.row1".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "time_values.h"

namespace agsi::host::program {

struct VcdSelection {
  std::vector<std::string> patterns;       // glob patterns; empty: every signal
  std::optional<SimulatedMoment> from, to;  // as given
  // Cycles of the run (counted on across resets of the chip), resolved at
  // the clock frequency by ResolveVcdSelection.
  uint64_t fromCycle = 0;
  std::optional<uint64_t> toCycle;
  // The last cycle the dump may have to record (--vcd-to, else --cycles),
  // for a time unit in which it fits; none when the run has no bound.
  std::optional<uint64_t> lastCycle;
};

// The dump's file name as the options give it, with what it records. It is
// the name itself (a string), so that code that only wants the file name
// uses it as one.
struct VcdOutput : std::string {
  VcdOutput(std::string path) : std::string(std::move(path)) {}  // a file name converts implicitly
  VcdSelection selection;
};

// "sfr.P*,vtr.LED*": comma-separated patterns, added to `patterns`; false
// for an empty pattern.
bool ParseSignalPatterns(std::string_view text, std::vector<std::string>& patterns);

// Whether a signal name matches one of the patterns (shell globs: *, ?,
// [...]; letters in any case). Every name matches no patterns at all.
bool SignalSelected(const std::vector<std::string>& patterns, const std::string& name);

// Resolves the stretch to cycles at the clock frequency; "" when the
// selection is sound, else the command-line error.
std::string ResolveVcdSelection(VcdSelection& selection, bool dumping, uint64_t clockHz,
                                std::optional<uint64_t> cycleLimit);

}  // namespace agsi::host::program
