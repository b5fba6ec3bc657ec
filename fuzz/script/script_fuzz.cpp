// Stimulus scripts under fuzz: the script runner's API (mem, sfr, vtr, the
// clock, reset, commands, menus and windows with their methods) called
// with any arguments, Glyphpane and Keylamp loaded. The input is decoded
// into a script of calls (no Lua syntax of its own: that is Lua's
// business), most of them protected by pcall so that one error does not
// end the run. Every run ends in one of the runner's outcomes, a failure
// with a message and success without one, within the cycle limit.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "offscreen_app.h"
#include "reused_host.h"
#include "script_runner.h"
#include "simulator.h"

namespace {

using agsi::fuzz::FuzzInput;
using agsi::host::program::ScriptRunner;
using Outcome = ScriptRunner::Outcome;
using namespace std::chrono_literals;

constexpr std::size_t kMaxStatements = 64;
constexpr int kWindowVariables = 4;
constexpr uint64_t kCyclesPerScript = 100'000'000'000;
constexpr int kMaxResumes = 32;

agsi::fuzz::ReusedHost* host = nullptr;
std::filesystem::path scriptPath;

constexpr const char* kFunctions[] = {
    "mem.read", "mem.write", "mem.read16", "mem.write16", "sfr.read", "sfr.write", "vtr.get",
    "vtr.set",  "wait",      "clock",      "sleep",       "reset",    "command",   "menu",
    "update",   "window",    "open",       "expect",      "quit",     "tostring",
};
constexpr const char* kMethods[] = {"caption", "text",   "rows", "checked", "visible", "selected",
                                    "click",   "select", "key",  "close",   "isopen"};
constexpr const char* kNames[] = {
    "P2",     "DP2",    "P8",     "DP8",      "ADDRSEL3", "BUSCON3",  "LCD_STATUS", "KEY0",
    "KEY3",   "KEY5",   "LED0",   "LED5",     "PORT2",    "KEY6",     "LCD-Module", "Key/LEDs",
    "LCD-&Module", "&Key/LEDs", "Escape", "Enter", "Space", "Tab", "Up", "Down",
    "MAP 0x40000, 0x40003 read|write", "MAP 0x100, 0xFF read", "", "0xFFC0",
};
constexpr const char* kIntegers[] = {
    "0",        "1",        "-1",          "0x40000",     "0x40001",     "0x40002",     "0x40003",
    "0xFFC0",   "0xFFC2",   "0xFFD4",      "0xFFD6",      "0xFE1C",      "0xFF18",      "0x0400",
    "0x0600",   "255",      "256",         "0xFFFF",      "0x10000",     "0xFFFFFF",    "0x1000000",
    "1251",     "1100",     "1135",        "1300",        "1200",        "393680",      "400000",
    "0xFFFFFFFF", "0x100000000", "math.maxinteger", "math.mininteger", "math.maxinteger - 1",
};
constexpr const char* kOtherValues[] = {
    "nil", "true", "false", "{}", "function() end", "0.5", "-0.0", "1/0", "-1/0", "0/0", "1e300", "2^53", "2^63",
};

template <typename T, std::size_t N>
const char* Pick(FuzzInput& in, const T (&list)[N]) {
  return list[in.Byte() % N];
}

// Any bytes as a Lua string literal.
std::string Quoted(const std::string& bytes) {
  std::string literal = "\"";
  for (const char c : bytes) literal += "\\" + std::to_string(static_cast<unsigned char>(c));
  return literal + "\"";
}

std::string Value(FuzzInput& in) {
  switch (in.Byte() % 8) {
    case 0: return std::to_string(in.Byte());
    case 1: return std::to_string(in.Word());
    case 2: return std::to_string(in.Long());
    case 3: return Pick(in, kIntegers);
    case 4: return Quoted(Pick(in, kNames));
    case 5: return Quoted(in.Text(24));
    case 6: return "w[" + std::to_string(in.Byte() % kWindowVariables + 1) + "]";
    default: return Pick(in, kOtherValues);
  }
}

std::string Arguments(FuzzInput& in, std::string first = {}) {
  const int count = in.Byte() % 4;
  for (int i = 0; i < count; ++i) first += (first.empty() ? "" : ", ") + Value(in);
  return first;
}

std::string Statement(FuzzInput& in) {
  const uint8_t kind = in.Byte() % 16;
  if (kind < 8) {  // a protected call of a function
    const std::string function = Pick(in, kFunctions);
    const std::string arguments = kind < 2 ? std::string() : Arguments(in);
    return "pcall(" + function + (arguments.empty() ? "" : ", " + arguments) + ")";
  }
  if (kind < 12) {  // a protected call of a window method, on any value
    const std::string method = Pick(in, kMethods);
    const std::string self = kind < 11 ? "w[" + std::to_string(in.Byte() % kWindowVariables + 1) + "]" : Value(in);
    return "pcall(W." + method + ", " + Arguments(in, self) + ")";
  }
  if (kind < 15) {  // a window object kept for later calls
    const std::string variable = "w[" + std::to_string(in.Byte() % kWindowVariables + 1) + "]";
    const char* how = in.Byte() % 2 == 0 ? "window" : "open";
    return variable + " = select(2, pcall(" + how + ", " + Quoted(Pick(in, kNames)) + "))";
  }
  // An unprotected call: an error ends the script.
  const std::string function = Pick(in, kFunctions);
  return function + "(" + Arguments(in) + ")";
}

std::string Script(FuzzInput& in) {
  std::string script =
      "local W = debug.getregistry()[\"agsi-host window\"].__index\n"
      "local w = {}\n";
  for (std::size_t n = 0; n < kMaxStatements && !in.AtEnd(); ++n) script += Statement(in) + "\n";
  return script;
}

void RemoveScriptFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scriptPath.parent_path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  agsi::fuzz::EnsureOffscreenApplication();
  host = new agsi::fuzz::ReusedHost({GLYPHPANE_PATH, KEYLAMP_PATH});
  std::string folder = (std::filesystem::temp_directory_path() / "agsi-fuzz-script-XXXXXX").string();
  FUZZ_CHECK(mkdtemp(folder.data()) != nullptr, "cannot make a folder for the scripts");
  scriptPath = std::filesystem::path(folder) / "fuzz.lua";
  std::atexit(RemoveScriptFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::string script = Script(in);
  std::ofstream(scriptPath, std::ios::binary | std::ios::trunc) << script;
  // To read what an input does: AGSI_FUZZ_PRINT_SCRIPT=1 prints its script.
  if (std::getenv("AGSI_FUZZ_PRINT_SCRIPT") != nullptr) std::fprintf(stderr, "%s", script.c_str());

  agsi::host::Simulator& sim = host->Fresh();
  const uint64_t limit = sim.Clock() + kCyclesPerScript;
  ScriptRunner runner(sim, scriptPath.string(), {});
  FUZZ_CHECK(runner.Load(), "the generated script does not compile: %s\n%s", runner.Error().c_str(), script.c_str());
  runner.SetCycleLimit(limit);

  Outcome outcome = Outcome::kPaused;
  // Sleeps are not waited out: the clock stands still during them anyway.
  for (int resumes = 0; resumes < kMaxResumes && (outcome == Outcome::kPaused || outcome == Outcome::kSleeping);
       ++resumes) {
    outcome = runner.Run(50ms);
  }
  FUZZ_CHECK(sim.Clock() <= limit, "clock %llu past the cycle limit %llu",
             static_cast<unsigned long long>(sim.Clock()), static_cast<unsigned long long>(limit));
  switch (outcome) {
    case Outcome::kFailed:
      FUZZ_CHECK(!runner.Error().empty(), "a failed run without a message");
      break;
    case Outcome::kFinished:
    case Outcome::kQuit:
      FUZZ_CHECK(runner.Error().empty(), "a successful run with the message %s", runner.Error().c_str());
      break;
    case Outcome::kPaused:
    case Outcome::kSleeping:
    case Outcome::kCycleLimit:
      break;
  }
  return 0;
}
