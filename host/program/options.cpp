#include "options.h"

#include <cmath>
#include <cstdlib>

#include "time_values.h"
#include "vcd_selection.h"

namespace agsi::host::program {
namespace {

// An option that takes a value, given as "--name VALUE" or "--name=VALUE".
bool TakeValue(const std::string& argument, const char* name, const std::vector<std::string>& arguments,
               std::size_t& index, std::optional<std::string>& value) {
  const std::string option(name);
  if (argument == option) {
    if (index + 1 < arguments.size()) value = arguments[++index];
    return true;
  }
  if (argument.rfind(option + "=", 0) == 0) {
    value = argument.substr(option.size() + 1);
    return true;
  }
  return false;
}

// The host's own options, for the hint about an option after the script.
constexpr const char* kHostOptions[] = {"--help", "--version", "--headless", "--gui", "--open-windows", "--trace",
                                        "--trace-services", "--plugin", "--cycles", "--clock", "--timeout", "--vcd",
                                        "--screenshot", "--no-settings"};

bool LooksLikeHostOption(const std::string& argument) {
  const std::string name = argument.substr(0, argument.find('='));
  for (const char* option : kHostOptions) {
    if (name == option) return true;
  }
  return false;
}

// A note for each argument of the script that is spelt like a host option:
// the user may have meant it for the host.
std::vector<std::string> NotesOnScriptArguments(const std::vector<std::string>& scriptArguments) {
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < scriptArguments.size(); ++i) {
    if (!LooksLikeHostOption(scriptArguments[i])) continue;
    notes.push_back(scriptArguments[i] + " after the script goes to the script as arg[" + std::to_string(i + 1) +
                    "]; put host options before the script");
  }
  return notes;
}

}  // namespace

std::variant<Options, OptionError> ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool headless = false;
  bool gui = false;
  VcdSelection vcdSelection;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::optional<std::string> value;
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--headless") {
      options.display = DisplayMode::kHeadless;
      headless = true;
    } else if (argument == "--gui") {
      options.display = DisplayMode::kGui;
      gui = true;
    } else if (argument == "--open-windows") {
      options.openWindows = true;
    } else if (argument == "--no-settings") {
      options.noSettings = true;
    } else if (argument == "--trace") {
      options.trace = true;
    } else if (argument == "--trace-services") {
      options.trace = true;
      options.traceServices = true;
    } else if (TakeValue(argument, "--plugin", arguments, i, value)) {
      if (!value) return OptionError{"option --plugin needs a library path"};
      options.plugins.push_back(*value);
    } else if (TakeValue(argument, "--cycles", arguments, i, value)) {
      const std::optional<uint64_t> cycles = value ? ParseCycleCount(*value) : std::nullopt;
      if (!cycles) return OptionError{std::string("option --cycles needs ") + kCycleCountForms};
      options.cycleLimit = cycles;
    } else if (TakeValue(argument, "--clock", arguments, i, value)) {
      const std::optional<uint64_t> hz = value ? ParseFrequency(*value) : std::nullopt;
      if (!hz) return OptionError{std::string("option --clock needs ") + kFrequencyForms};
      options.clockHz = *hz;
    } else if (TakeValue(argument, "--timeout", arguments, i, value)) {
      const std::optional<uint64_t> milliseconds = value ? ParseSecondsAsMilliseconds(*value) : std::nullopt;
      if (!milliseconds) return OptionError{std::string("option --timeout needs ") + kTimeoutForms};
      options.timeoutSeconds = static_cast<double>(*milliseconds) / 1000.0;
    } else if (TakeValue(argument, "--vcd", arguments, i, value)) {
      if (!value || value->empty()) return OptionError{"option --vcd needs a file name"};
      options.vcdFile = *value;
    } else if (TakeValue(argument, "--vcd-signals", arguments, i, value)) {
      if (!value || !ParseSignalPatterns(*value, vcdSelection.patterns)) {
        return OptionError{"option --vcd-signals needs comma-separated signal patterns, as 'sfr.P*,vtr.LED*,lcd.*'"};
      }
    } else if (TakeValue(argument, "--vcd-from", arguments, i, value) ||
               TakeValue(argument, "--vcd-to", arguments, i, value)) {
      const bool from = argument.rfind("--vcd-from", 0) == 0;
      std::optional<SimulatedMoment>& moment = from ? vcdSelection.from : vcdSelection.to;
      moment = value ? ParseSimulatedMoment(*value) : std::nullopt;
      if (!moment) return OptionError{std::string("option ") + (from ? "--vcd-from" : "--vcd-to") + " needs " + kMomentForms};
    } else if (TakeValue(argument, "--screenshot", arguments, i, value)) {
      if (!value || value->empty()) return OptionError{"option --screenshot needs a folder"};
      options.screenshotFolder = *value;
    } else if (TakeValue(argument, "--firmware", arguments, i, value)) {
      if (!value || value->empty()) return OptionError{"option --firmware needs an Intel HEX file"};
      options.firmware = *value;
    } else if (TakeValue(argument, "--symbols", arguments, i, value)) {
      if (!value || value->empty()) return OptionError{"option --symbols needs a symbol map file"};
      options.symbols = *value;
    } else if (TakeValue(argument, "--report-json", arguments, i, value)) {
      if (!value || value->empty()) return OptionError{"option --report-json needs a file name"};
      options.reportJson = *value;
    } else if (argument == "--realtime") {
      options.realtime = true;
    } else if (TakeValue(argument, "--speed", arguments, i, value)) {
      char* end = nullptr;
      const double factor = value ? std::strtod(value->c_str(), &end) : 0.0;
      if (!value || value->empty() || *end != '\0' || !std::isfinite(factor) || factor <= 0.0) {
        return OptionError{"option --speed needs a factor of real time above 0 (1 = real time, 0.1, 10)"};
      }
      options.speed = factor;
    } else if (argument == "--trace-cpu") {
      options.traceCpu = true;
    } else if (argument == "--") {
      if (i + 1 < arguments.size()) {
        options.script = arguments[i + 1];
        options.scriptArguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2, arguments.end());
      }
      break;
    } else if (argument.size() > 1 && argument[0] == '-') {  // "-" alone is the standard input
      return OptionError{"unknown option " + argument};
    } else {
      // The script ends the options; what follows belongs to the script.
      options.script = argument;
      options.scriptArguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    }
  }
  if (headless && gui) return OptionError{"--gui and --headless exclude each other: give one of them"};
  if (options.script.empty() && !options.firmware && !options.help && !options.version) {
    return OptionError{"no script given"};
  }
  if (!options.firmware) {
    if (options.traceCpu) return OptionError{"--trace-cpu needs a program: give --firmware FILE.hex"};
    if (options.symbols) return OptionError{"--symbols needs a program: give --firmware FILE.hex"};
  }
  if (options.realtime && options.speed && *options.speed != 1.0) {
    return OptionError{"--realtime and --speed exclude each other: --realtime is --speed 1"};
  }
  if (options.realtime) options.speed = 1.0;
  if (std::string error =
          ResolveVcdSelection(vcdSelection, options.vcdFile.has_value(), options.clockHz, options.cycleLimit);
      !error.empty()) {
    return OptionError{error};
  }
  if (options.vcdFile) options.vcdFile->selection = std::move(vcdSelection);
  options.notes = NotesOnScriptArguments(options.scriptArguments);
  return options;
}

std::string HelpText() {
  return R"(Usage: agsi-host [options] SCRIPT.lua [script arguments]
       agsi-host [options] --firmware FILE.hex [SCRIPT.lua [script arguments]]

Loads the peripheral plug-ins into the simulated 80C166, resets them and runs
the Lua stimulus script as the program on the chip; with --firmware the chip
runs the machine code of the HEX file, and the script (if any) is the user at
the bench: its waits and clicks let the program run. SCRIPT "-" reads the
script from standard input. Options go before the script: everything after
it is the script's (arg[1], arg[2], ...).

The script's Lua API (mem, sfr, vtr, wait, open, expect, cpu ...) is described
in README.md, sections "Writing a stimulus script" and "Running firmware"
(installed in share/doc/agsi-host/).

Options:
  --plugin PATH       load this plug-in library (repeatable; a bare file
                      name is looked for in the host's plug-in folder first);
                      without it the host loads libglyphpane.so and
                      libkeylamp.so from that folder
  --headless          no main window; plug-in windows open offscreen and the
                      end of the run prints what they show (the default when
                      there is no display)
  --gui               the main window: Peripherals menu, Run/Pause/Step/Reset,
                      the clock and the virtual registers
  --cycles N          stop the program when the clock reaches N cycles
                      (250000, 0x3D090, 1e6, 100k, 2.5M)
  --clock HZ          the chip's clock frequency (default 20MHz; 12.5M,
                      500k, 1GHz, units in any case): how long a cycle lasts
                      in the report, trace, main window and VCD
  --timeout SECONDS   stop the run after this much real time (exit 124; at
                      most 2147483 s)
  --vcd FILE          write the run's waveforms as a Value Change Dump
  --vcd-signals PATTERNS
                      only the signals matching these comma-separated
                      patterns ('sfr.P*,vtr.LED*,lcd.*'; * ? [...] as in
                      the shell, any case)
  --vcd-from WHEN     the dump begins at this cycle (100000, 1e6, 250k) or
                      time (10ms, 2.5us, 1s) of the run
  --vcd-to WHEN       the dump ends at this cycle or time
  --open-windows      select each plug-in's menu entry at the start
  --screenshot DIR    write a PNG of every open plug-in window at the end
  --no-settings       neither read nor write the remembered places of the
                      windows (~/.config/agsi-host/windows.ini)
  --trace             one line on stderr per bus, register and timer event
  --trace-services    the same, and every service call of the plug-ins
  --firmware FILE     load this Intel HEX program, reset the chip and run it;
                      without a script it runs until it stops (PWRDN, IDLE
                      with no interrupt enabled, a jump to itself with
                      interrupts disabled, a fault), --cycles or --timeout
  --symbols FILE      the assembler's symbol map (agsi-asm -m), so that the
                      trace and the report say "main_loop+4"
  --report-json FILE  write the run's report as JSON as well
  --realtime          keep simulated time in step with real time (the
                      default for --gui with --firmware)
  --speed X           run at X times real time (headless runs go as fast as
                      they can without it)
  --trace-cpu         one line per instruction on stderr: cycle, address,
                      bytes, disassembly, changed registers
  --help              this text
  --version           the program's version

Exit status: 0 when the script ends or the cycle limit stops it (or the
program stops by itself: PWRDN, IDLE, a jump to itself; os.exit(N): N), 1 on
a script error (syntax, runtime, failed expect, access violation), a
program's fault or an output that could not be written (screenshot, VCD), 2
on a bad command line (a missing script, a bad HEX file, an output path that
is an input, --gui without a usable display), 3 when a plug-in cannot be
loaded, initialised or reset, 124 when --timeout stops the run, 130 and 143
when Ctrl+C (SIGINT) or SIGTERM stops it; the report is printed in each
case where the program ran.
)";
}

std::string VersionText() { return std::string("agsi-host ") + AGSI_HOST_VERSION + "\n"; }

}  // namespace agsi::host::program
