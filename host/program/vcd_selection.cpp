#include "vcd_selection.h"

#include <fnmatch.h>

#include "simulated_time.h"

namespace agsi::host::program {

bool ParseSignalPatterns(std::string_view text, std::vector<std::string>& patterns) {
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view pattern = text.substr(0, comma);
    if (pattern.empty()) return false;
    patterns.emplace_back(pattern);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

bool SignalSelected(const std::vector<std::string>& patterns, const std::string& name) {
  if (patterns.empty()) return true;
  for (const std::string& pattern : patterns) {
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

std::string ResolveVcdSelection(VcdSelection& selection, bool dumping, uint64_t clockHz,
                                std::optional<uint64_t> cycleLimit) {
  const bool selecting = !selection.patterns.empty() || selection.from || selection.to;
  if (selecting && !dumping) return "options --vcd-signals, --vcd-from and --vcd-to need --vcd FILE";
  const std::string clock = " is past the clock's last cycle at " + FormatFrequency(clockHz);
  if (selection.from) {
    const std::optional<uint64_t> cycle = CycleOf(*selection.from, clockHz);
    if (!cycle) return "option --vcd-from" + clock;
    selection.fromCycle = *cycle;
  }
  if (selection.to) {
    selection.toCycle = CycleOf(*selection.to, clockHz);
    if (!selection.toCycle) return "option --vcd-to" + clock;
    if (*selection.toCycle <= selection.fromCycle) {
      return "option --vcd-to (cycle " + std::to_string(*selection.toCycle) + ") must come after --vcd-from (cycle " +
             std::to_string(selection.fromCycle) + ")";
    }
  }
  selection.lastCycle = selection.toCycle ? selection.toCycle : cycleLimit;
  return "";
}

}  // namespace agsi::host::program
