// The run's report as JSON (--report-json FILE), for CI jobs that check a
// run without reading the printout:
//   {"stop": {"reason": "jump-to-self", "address": 292, "message": "..."},
//    "cycles": N, "instructions": N,
//    "cpu": {"R0": N, ..., "R15": N, "PSW": N, "IP": N, "CSP": N, "SP": N,
//            "CP": N, "DPP0": N, ..., "DPP3": N, "MDH": N, "MDL": N, "MDC": N},
//    "vtr": {"NAME": N, ...}, "lcd": ["row 1", "row 2"], "console": "..."}
// Integers are numbers. A run without firmware (the script is the program)
// has no "instructions" and no "cpu", and its stop has no address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace agsi::host::program {

struct RunSummary {
  std::string stopReason;                // a word: "jump-to-self", "script-finished", "cycle-limit", ...
  std::optional<std::uint32_t> stopAddress;
  std::string stopMessage;               // the sentence the printout gives
  std::uint64_t cycles = 0;
  std::optional<std::uint64_t> instructions;
  std::vector<std::pair<std::string, std::uint32_t>> cpu;  // empty: no "cpu"
  std::vector<std::pair<std::string, std::uint32_t>> vtrs;
  std::vector<std::string> lcdRows;      // Latin-1 bytes as the display holds them
  std::string console;                   // bytes the program sent through ASC0
};

// The summary as JSON text (UTF-8; bytes above 0x7F are read as Latin-1,
// control characters escaped), ending in a newline.
std::string FormatReportJson(const RunSummary& summary);

// A string as a JSON string literal, quotes included.
std::string JsonString(std::string_view latin1);

// Writes the JSON to `path`; false with `error` set when it cannot.
bool WriteReportJson(const std::string& path, const RunSummary& summary, std::string& error);

}  // namespace agsi::host::program
