#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "simulated_time.h"

namespace agsi::host::program {
namespace {

bool ParseCount(const std::string& text, uint64_t& value) {
  int base = 10;
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  return error == std::errc() && stop == end && !digits.empty();
}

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

}  // namespace

std::variant<Options, OptionError> ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool headless = false;
  bool gui = false;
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
    } else if (argument == "--trace") {
      options.trace = true;
    } else if (argument == "--trace-services") {
      options.trace = true;
      options.traceServices = true;
    } else if (TakeValue(argument, "--plugin", arguments, i, value)) {
      if (!value) return OptionError{"option --plugin needs a library path"};
      options.plugins.push_back(*value);
    } else if (TakeValue(argument, "--cycles", arguments, i, value)) {
      uint64_t cycles = 0;
      if (!value || !ParseCount(*value, cycles)) return OptionError{"option --cycles needs a cycle count"};
      options.cycleLimit = cycles;
    } else if (TakeValue(argument, "--clock", arguments, i, value)) {
      const std::optional<uint64_t> hz = value ? ParseFrequency(*value) : std::nullopt;
      if (!hz) return OptionError{"option --clock needs a frequency in Hz (20000000, 20MHz, 12.5M)"};
      options.clockHz = *hz;
    } else if (TakeValue(argument, "--timeout", arguments, i, value)) {
      char* end = nullptr;
      const double seconds = value ? std::strtod(value->c_str(), &end) : 0.0;
      if (!value || value->empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0) {
        return OptionError{"option --timeout needs a number of seconds above 0"};
      }
      options.timeoutSeconds = seconds;
    } else if (TakeValue(argument, "--vcd", arguments, i, value)) {
      if (!value || value->empty()) return OptionError{"option --vcd needs a file name"};
      options.vcdFile = *value;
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
    } else if (argument.size() > 1 && argument[0] == '-') {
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
  return options;
}

std::string HelpText() {
  return R"(Usage: agsi-host [options] SCRIPT.lua [script arguments]
       agsi-host [options] --firmware FILE.hex [SCRIPT.lua [script arguments]]

Loads the peripheral plug-ins into the simulated 80C166, resets them and runs
the Lua stimulus script as the program on the chip; with --firmware the chip
runs the machine code of the HEX file, and the script (if any) is the user at
the bench: its waits and clicks let the program run.

Options:
  --plugin PATH       load this plug-in library (repeatable); without it the
                      host loads libglyphpane.so and libkeylamp.so from its
                      own library folder
  --headless          no main window; plug-in windows open offscreen and the
                      end of the run prints what they show (the default when
                      there is no display)
  --gui               the main window: Peripherals menu, Run/Pause/Step/Reset,
                      the clock and the virtual registers
  --cycles N          stop the program when the clock reaches N cycles
  --clock HZ          the chip's clock frequency (default 20MHz): how long a
                      cycle lasts in the report, trace, main window and VCD
  --timeout SECONDS   stop the run after this much real time (exit 124)
  --vcd FILE          write the run's waveforms as a Value Change Dump
  --open-windows      select each plug-in's menu entry at the start
  --screenshot DIR    write a PNG of every open plug-in window at the end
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
program stops by itself: PWRDN, IDLE, a jump to itself), 1 on a script error
(syntax, runtime, failed expect, access violation) or a program's fault, 2 on
a bad command line (a missing script or a bad HEX file among them), 3 when a plug-in cannot be
loaded, initialised or reset, 124 when --timeout stops the run, 130 and 143
when Ctrl+C (SIGINT) or SIGTERM stops it; the report is printed in each
case where the program ran.
)";
}

std::string VersionText() { return std::string("agsi-host ") + AGSI_HOST_VERSION + "\n"; }

}  // namespace agsi::host::program
