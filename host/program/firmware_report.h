// What a firmware run adds to the end-of-run report: where the program
// stands or why it stopped, its registers and its console output; the
// JSON summary of any run; and the --trace-cpu lines.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "report_json.h"

namespace agsi::host {
class Simulator;
}

namespace agsi::host::program {

class Firmware;

// "program stopped at ..." or "program running at 00'0124 main+4 after N
// instructions, M cycles", then the registers and the console's text.
std::string DescribeFirmware(Firmware& firmware);

// The rows of the first window that has a text display (the LCD), as the
// window shows them; with `openClosed` a closed one is opened for the look
// (see VisitWindows), else none while no such window is open.
std::vector<std::string> DisplayRows(Simulator& simulator, bool openClosed);

// The summary of a run for --report-json. `firmware` may be null (the
// script is the program); `reason` and `message` say how the run ended
// where the program itself did not stop; `openClosed` as for DisplayRows.
RunSummary SummarizeRun(Simulator& simulator, Firmware* firmware, std::string reason, std::string message,
                        bool openClosed);

// --trace-cpu: one line per instruction on `out`: the cycle it began, its
// address, its bytes, its disassembly, its symbol and the registers it
// changed ("; R4=0012 PSW=0004"). A line is written once the instruction
// has run: when the next one begins or the run returns.
void TraceInstructions(Firmware& firmware, std::ostream& out);

}  // namespace agsi::host::program
