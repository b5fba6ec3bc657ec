// The command line of agsi-host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "simulated_time.h"
#include "vcd_selection.h"

namespace agsi::host::program {

enum class DisplayMode { kAuto, kHeadless, kGui };

struct Options {
  std::string script;                   // the stimulus script, the simulated program
  std::vector<std::string> scriptArguments;  // after the script: the script's `arg`
  std::vector<std::string> plugins;     // empty: our two plug-ins
  DisplayMode display = DisplayMode::kAuto;
  std::optional<uint64_t> cycleLimit;
  uint64_t clockHz = kDefaultClockHz;        // the chip's clock: cycles to time
  std::optional<double> timeoutSeconds;      // real time until the run is stopped
  std::optional<VcdOutput> vcdFile;          // the waveforms of the run: file, signals, stretch
  bool openWindows = false;
  std::optional<std::string> screenshotFolder;
  bool trace = false;
  bool traceServices = false;
  // Firmware (--firmware): the program on the chip is machine code; the
  // script, if any, is the user at the bench.
  std::optional<std::string> firmware;       // Intel HEX file
  std::optional<std::string> symbols;        // the assembler's symbol map
  std::optional<std::string> reportJson;     // the report as JSON
  std::optional<double> speed;               // simulated per real time; unset: as fast as it goes
  bool realtime = false;                     // --realtime (speed 1)
  bool traceCpu = false;                     // one line per instruction on stderr
  bool help = false;
  bool version = false;
  bool noSettings = false;  // neither read nor write the remembered window places
  // Arguments after the script that look like host options: they go to the
  // script, and the user is told so, one line each.
  std::vector<std::string> notes;
};

struct OptionError {
  std::string message;  // one line, for "agsi-host: <message>"
};

// Parses the arguments after the program name.
std::variant<Options, OptionError> ParseOptions(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();

}  // namespace agsi::host::program
