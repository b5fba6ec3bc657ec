// Stimulus scripts under fuzz: the script runner's API (mem, sfr, vtr, the
// clock and the waits, sleep, reset, commands, menus, focus and windows
// with their methods) called with any arguments and with the values at the
// edges of their ranges, at any --clock and --timeout the command line
// accepts, Glyphpane and Keylamp loaded. The input is decoded into the
// options and a script of calls (no Lua syntax of its own: that is Lua's
// business), most of them protected by pcall so that one error does not
// end the run.
//
// There is no cycle limit: a wait of any length is the script's right.
// What ends a run is the number of statements, of slices of the runner
// and of calls that wait for the window system, and real time.
//
// Every run ends in one of the runner's outcomes, a failure with a message
// and success without one. The generated script checks its own clock
// around every wait: it never goes back or below 0, wait(n) moves it by n,
// wait_us(n) and wait_ms(n) move it on, CLOCK_HZ is the positive clock
// frequency. One input in eight runs the whole host instead (options,
// plug-ins, report) in real time, where a sleep lasts at least what it
// asked for, a run that --timeout ended lasted at least that long, and no
// Qt timer is refused.
#include <unistd.h>

#include <QMessageLogContext>
#include <QString>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "host_session.h"
#include "offscreen_app.h"
#include "options.h"
#include "reused_host.h"
#include "script_driver.h"
#include "script_runner.h"
#include "simulator.h"

namespace {

using agsi::fuzz::FuzzInput;
using agsi::host::program::Options;
using agsi::host::program::OptionError;
using agsi::host::program::ScriptRunner;
using Outcome = ScriptRunner::Outcome;
using namespace std::chrono_literals;

constexpr std::size_t kMaxStatements = 64;
// move and activate wait for the window system (up to a second each when
// it does not follow): a few per script.
constexpr int kMaxWindowSystemCalls = 4;
constexpr int kWindowVariables = 4;
constexpr int kMaxResumes = 32;
constexpr auto kSlice = 20ms;
// A whole run of the host is stopped (as by SIGTERM) after this much real
// time, and a sleep or --timeout that ended earlier is judged against it.
constexpr auto kWholeRunBound = 400ms;
// Qt's timers are coarse: they may fire up to 5 % early, plus a tick.
constexpr double kTimerSlack = 0.95;
constexpr auto kTimerTick = 2ms;
// The marker of a broken rule in the generated script's own checks; the
// generated strings never contain it.
constexpr const char kBroken[] = "FUZZ-INVARIANT";

agsi::fuzz::ReusedHost* host = nullptr;
std::filesystem::path scriptPath;

constexpr const char* kFunctions[] = {
    "mem.read", "mem.write", "mem.read16", "mem.write16", "sfr.read", "sfr.write", "vtr.get",
    "vtr.set",  "wait",      "clock",      "sleep",       "reset",    "command",   "menu",
    "update",   "window",    "open",       "expect",      "quit",     "tostring",  "focus",
    "wait_us",  "wait_ms",   "wait_until",
};
constexpr const char* kMethods[] = {"caption", "text",   "rows",  "checked", "visible", "selected", "click",
                                    "select",  "key",    "close", "isopen",  "rect"};
constexpr const char* kWindowSystemMethods[] = {"move", "activate"};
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
// Times and places at the edges: around 2^31, 2^32, 2^53, 2^63, and
// negative ones.
constexpr const char* kBoundaries[] = {
    "math.maxinteger", "math.mininteger", "math.maxinteger - 1", "math.maxinteger // 2", "-1", "-2", "0", "1",
    "2", "2^31", "2^31 - 1", "2^32", "2^32 + 50", "2^32 - 1", "1 << 53", "1 << 62", "1 << 63", "(1 << 63) - 1",
    "0x7FFFFFFF", "0x80000000", "0xFFFFFFFF", "0x100000000", "-0x80000000", "922337203685477580",
    "18446744073709551", "9223372036854775", "32767", "-32768", "65536", "1e300", "-1e300", "0.5",
};
constexpr const char* kOtherValues[] = {
    "nil", "true", "false", "{}", "function() end", "0.5", "-0.0", "1/0", "-1/0", "0/0", "1e300", "2^53", "2^63",
};
constexpr const char* kWaits[] = {"wait", "wait_us", "wait_ms"};
constexpr const char* kConditions[] = {
    "function() return false end", "function() return true end",
    "function() return vtr.get(\"LCD_STATUS\") ~= 0 end", "function() return clock() % 3 == 0 end"};
// Short sleeps, so that a whole run sees them end within its bound.
constexpr const char* kSleeps[] = {"0", "1", "5", "30", "2^31", "2^32 + 50", "2^32 + 5", "2^32", "2^31 - 1",
                                   "2^63", "-1", "math.maxinteger", "math.mininteger", "1e300"};
constexpr const char* kClocks[] = {
    "20MHz", "1", "7", "32768Hz", "18446744073709551615", "18446744073709551616", "9223372036854775807",
    "9223372036854775808", "0", "-1", "1e300", "20mhz", "1G", "1GHz", "12.5M", "0.5", "4294967296", "",
    "999999999999999999999Hz", "1000000000000000000", "40M", "0.000001MHz",
};
constexpr const char* kTimeouts[] = {
    "0.05", "0.2", "0.5", "1e300", "2147484", "4294968", "2147483.647", "-1", "0", "nan", "inf", "1e-300",
    "9.2e18", "1e-3", "0.0001", "4294967.296", "4294967.5", "1e10", "", "3",
};

template <typename T, std::size_t N>
const char* Pick(FuzzInput& in, const T (&list)[N]) {
  return list[in.Byte() % N];
}

// Any bytes as a Lua string literal; never the marker of a broken rule.
std::string Quoted(std::string bytes) {
  for (std::size_t at = bytes.find(kBroken); at != std::string::npos; at = bytes.find(kBroken)) bytes[at] = '-';
  std::string literal = "\"";
  for (const char c : bytes) literal += "\\" + std::to_string(static_cast<unsigned char>(c));
  return literal + "\"";
}

std::string Window(FuzzInput& in) { return "w[" + std::to_string(in.Byte() % kWindowVariables + 1) + "]"; }

std::string Value(FuzzInput& in) {
  switch (in.Byte() % 9) {
    case 0: return std::to_string(in.Byte());
    case 1: return std::to_string(in.Word());
    case 2: return std::to_string(in.Long());
    case 3: return Pick(in, kIntegers);
    case 4: return Quoted(Pick(in, kNames));
    case 5: return Quoted(in.Text(24));
    case 6: return Window(in);
    case 7: return Pick(in, kBoundaries);
    default: return Pick(in, kOtherValues);
  }
}

// A count or time: a boundary, any 64-bit value, or a small one.
std::string Amount(FuzzInput& in) {
  switch (in.Byte() % 4) {
    case 0: return Pick(in, kBoundaries);
    case 1: return std::to_string(static_cast<int64_t>(in.Quad()));
    case 2: return std::to_string(in.Word());
    default: return Value(in);
  }
}

std::string Arguments(FuzzInput& in, std::string first = {}) {
  const int count = in.Byte() % 4;
  for (int i = 0; i < count; ++i) first += (first.empty() ? "" : ", ") + Value(in);
  return first;
}

struct Generator {
  FuzzInput& in;
  int windowSystemCalls = 0;

  std::string Statement() {
    const uint8_t kind = in.Byte() % 20;
    if (kind < 7) {  // a protected call of a function
      const std::string function = Pick(in, kFunctions);
      const std::string arguments = kind < 2 ? std::string() : Arguments(in);
      return "pcall(" + function + (arguments.empty() ? "" : ", " + arguments) + ")";
    }
    if (kind < 10) {  // a protected call of a window method, on any value
      const std::string method = Pick(in, kMethods);
      const std::string self = kind < 9 ? Window(in) : Value(in);
      return "pcall(W." + method + ", " + Arguments(in, self) + ")";
    }
    if (kind < 12) {  // a window object kept for later calls
      const std::string variable = Window(in);
      const char* how = in.Byte() % 2 == 0 ? "window" : "open";
      return variable + " = select(2, pcall(" + how + ", " + Quoted(Pick(in, kNames)) + "))";
    }
    if (kind < 15) {  // a wait of any length, its clock checked
      const std::string wait = Pick(in, kWaits);
      return "timed(" + wait + ", " + Amount(in) + ")";
    }
    if (kind == 15) {  // waiting on a condition
      const std::string condition = Pick(in, kConditions);
      return "timed(wait_until, " + condition + ", " + Amount(in) + ")";
    }
    if (kind == 16) return "pcall(sleep, " + std::string(Pick(in, kSleeps)) + ")";
    if (kind == 17) return WindowSystemCall();
    // An unprotected call: an error ends the script.
    const std::string function = Pick(in, kFunctions);
    return function + "(" + Arguments(in) + ")";
  }

  // move (to any place, the edges of the screen's coordinates among them)
  // and activate.
  std::string WindowSystemCall() {
    const std::string method = Pick(in, kWindowSystemMethods);
    const std::string self = Window(in);
    if (windowSystemCalls >= kMaxWindowSystemCalls) return "pcall(W.rect, " + self + ")";
    ++windowSystemCalls;
    if (method == "activate") return "pcall(W.activate, " + self + ")";
    return "pcall(W.move, " + self + ", " + Amount(in) + ", " + Amount(in) + ")";
  }
};

// The script's own checks of the clock, around each of its waits.
constexpr const char kPrelude[] = R"lua(local W = debug.getregistry()["agsi-host window"].__index
local w = {}
local function broken(what) error("FUZZ-INVARIANT " .. what, 0) end
if math.type(CLOCK_HZ) ~= "integer" or CLOCK_HZ <= 0 then broken("CLOCK_HZ = " .. tostring(CLOCK_HZ)) end
local function timed(f, ...)
  local before = clock()
  local ok = pcall(f, ...)
  local after = clock()
  if before < 0 or after < before then broken(string.format("clock went from %d to %d", before, after)) end
  local n = math.type((...)) == "integer" and (...) or nil
  if ok and f == wait and n and after - before ~= n then
    broken(string.format("wait(%d) moved the clock by %d", n, after - before))
  end
  if ok and (f == wait_us or f == wait_ms) and n and n > 0 and after <= before then
    broken(string.format("a wait of %d units left the clock at %d", n, after))
  end
end
)lua";

std::string Script(FuzzInput& in) {
  std::string script = kPrelude;
  Generator generator{in};
  for (std::size_t n = 0; n < kMaxStatements && !in.AtEnd(); ++n) script += generator.Statement() + "\n";
  return script;
}

// --clock and --timeout as the input gives them: a boundary or any text.
std::string OptionValue(FuzzInput& in, bool any, const char* boundary) { return any ? in.Text(24) : boundary; }

struct RunOptions {
  Options options;
  bool wholeRun = false;
};

RunOptions ParseRunOptions(FuzzInput& in) {
  const uint8_t how = in.Byte();
  const std::string clock = OptionValue(in, (how & 0x08) != 0, Pick(in, kClocks));
  const std::string timeout = OptionValue(in, (how & 0x10) != 0, Pick(in, kTimeouts));
  std::vector<std::string> arguments = {"--plugin", GLYPHPANE_PATH, "--plugin", KEYLAMP_PATH};
  if ((how & 0x20) != 0) arguments.insert(arguments.end(), {"--clock", clock});
  if ((how & 0x40) != 0) arguments.insert(arguments.end(), {"--timeout", timeout});
  arguments.push_back(scriptPath.string());
  const auto parsed = agsi::host::program::ParseOptions(arguments);
  RunOptions run;
  run.wholeRun = (how & 0x07) == 0;
  if (const auto* error = std::get_if<OptionError>(&parsed)) {
    FUZZ_CHECK(!error->message.empty(), "options refused without a message");
    // The user sees the message and runs again with the defaults.
    run.options.script = scriptPath.string();
    run.options.plugins = {GLYPHPANE_PATH, KEYLAMP_PATH};
    return run;
  }
  run.options = std::get<Options>(parsed);
  FUZZ_CHECK(run.options.clockHz > 0, "--clock %s accepted as 0 Hz", clock.c_str());
  if (run.options.timeoutSeconds) {
    FUZZ_CHECK(*run.options.timeoutSeconds > 0, "--timeout %s accepted as %g s", timeout.c_str(),
               *run.options.timeoutSeconds);
  }
  return run;
}

void CheckMessage(Outcome outcome, const std::string& error, const std::string& script) {
  FUZZ_CHECK(error.find(kBroken) == std::string::npos, "%s\n%s", error.c_str(), script.c_str());
  switch (outcome) {
    case Outcome::kFailed: FUZZ_CHECK(!error.empty(), "a failed run without a message"); break;
    case Outcome::kFinished:
    case Outcome::kQuit: FUZZ_CHECK(error.empty(), "a successful run with the message %s", error.c_str()); break;
    case Outcome::kPaused:
    case Outcome::kSleeping:
    case Outcome::kCycleLimit: break;
  }
}

// The script on the reused simulator, slice by slice: sleeps are not
// waited out (the clock stands still during them anyway).
void RunScript(const Options& options, const std::string& script) {
  agsi::host::Simulator& sim = host->Fresh();
  ScriptRunner runner(sim, scriptPath.string(), {});
  runner.SetClockFrequency(options.clockHz);
  FUZZ_CHECK(runner.Load(), "the generated script does not compile: %s\n%s", runner.Error().c_str(), script.c_str());
  Outcome outcome = Outcome::kPaused;
  uint64_t clock = sim.Clock();
  for (int resumes = 0; resumes < kMaxResumes && (outcome == Outcome::kPaused || outcome == Outcome::kSleeping);
       ++resumes) {
    outcome = runner.Run(kSlice);
    FUZZ_CHECK(sim.Clock() >= clock, "the clock went back from %llu to %llu", static_cast<unsigned long long>(clock),
               static_cast<unsigned long long>(sim.Clock()));
    clock = sim.Clock();
    if (outcome == Outcome::kSleeping) {
      FUZZ_CHECK(runner.SleepDuration() >= 0ms, "a sleep of %lld ms",
                 static_cast<long long>(runner.SleepDuration().count()));
    }
  }
  FUZZ_CHECK(outcome != Outcome::kCycleLimit, "a cycle limit reached where none was set");
  CheckMessage(outcome, runner.Error(), script);
}

// ---- the whole host, in real time --------------------------------------------

using SteadyClock = std::chrono::steady_clock;

std::string refusedTimer;  // Qt's complaint about a timer, in this run

void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && message.contains(QStringLiteral("imer"))) refusedTimer = message.toStdString();
}

// Watches the driver's sleeps: each that ended by itself must have lasted
// what the runner asked for. The driver reports every sleep as it starts;
// its end is the next report (the sleep's timer sets the driver running
// without one), unless the run was stopped from outside.
class SleepWatch {
 public:
  explicit SleepWatch(agsi::host::program::ScriptDriver& driver) : driver_(driver) {}

  void OnStateChanged() {
    using State = agsi::host::program::ScriptDriver::State;
    const State state = driver_.CurrentState();
    if (asleep_ && state != State::kStoppedByUser) CheckEnded();
    asleep_ = state == State::kSleeping;
    if (asleep_) {
      since_ = SteadyClock::now();
      asked_ = driver_.Runner().SleepDuration();
    }
  }

 private:
  void CheckEnded() const {
    const auto slept = SteadyClock::now() - since_;
    FUZZ_CHECK(slept + kTimerTick >= asked_ * kTimerSlack, "sleep(%lld) ended after %lld ms",
               static_cast<long long>(asked_.count()),
               static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slept).count()));
  }

  agsi::host::program::ScriptDriver& driver_;
  bool asleep_ = false;
  SteadyClock::time_point since_;
  std::chrono::milliseconds asked_{0};
};

void RunWholeHost(const Options& options, const std::string& script) {
  host->Release();  // the plug-ins serve one simulator at a time
  std::ostringstream out;
  std::ostringstream err;
  refusedTimer.clear();
  const QtMessageHandler previous = qInstallMessageHandler(OnQtMessage);
  int status = 0;
  SteadyClock::duration lasted{};
  {
    agsi::host::program::HostSession session(options, out, err);
    status = session.Prepare();
    FUZZ_CHECK(status == agsi::host::program::kExitSuccess, "the whole host did not start (%d): %s\n%s", status,
               err.str().c_str(), script.c_str());
    SleepWatch sleeps(session.driver());
    const QMetaObject::Connection watching =
        QObject::connect(&session.driver(), &agsi::host::program::ScriptDriver::stateChanged,
                         [&sleeps] { sleeps.OnStateChanged(); });
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bound, &QTimer::timeout, [&session] { session.StopBySignal(SIGTERM); });
    bound.start(kWholeRunBound);
    const SteadyClock::time_point start = SteadyClock::now();
    status = session.RunHeadless();
    lasted = SteadyClock::now() - start;
    QObject::disconnect(watching);  // the session outlives the watch
  }
  qInstallMessageHandler(previous);
  FUZZ_CHECK(refusedTimer.empty(), "Qt refused a timer: %s\n%s", refusedTimer.c_str(), script.c_str());
  FUZZ_CHECK(err.str().find(kBroken) == std::string::npos, "%s\n%s", err.str().c_str(), script.c_str());
  FUZZ_CHECK(out.str().rfind("== ", 0) == 0, "a whole run without its report:\n%s", out.str().c_str());
  if (status == agsi::host::program::kExitTimeout) {
    FUZZ_CHECK(options.timeoutSeconds.has_value(), "a run ended by a real-time limit that was not set");
    const std::chrono::duration<double> limit(*options.timeoutSeconds);
    FUZZ_CHECK(lasted + kTimerTick >= limit * kTimerSlack, "--timeout %g ended the run after %g s",
               *options.timeoutSeconds, std::chrono::duration<double>(lasted).count());
  }
}

void RemoveScriptFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scriptPath.parent_path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  agsi::fuzz::EnsureOffscreenApplication();
  host = new agsi::fuzz::ReusedHost({GLYPHPANE_PATH, KEYLAMP_PATH}, {}, nullptr, agsi::fuzz::FlushClosedWindows);
  std::string folder = (std::filesystem::temp_directory_path() / "agsi-fuzz-script-XXXXXX").string();
  FUZZ_CHECK(mkdtemp(folder.data()) != nullptr, "cannot make a folder for the scripts");
  scriptPath = std::filesystem::path(folder) / "fuzz.lua";
  std::atexit(RemoveScriptFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const RunOptions run = ParseRunOptions(in);
  const std::string script = Script(in);
  std::ofstream(scriptPath, std::ios::binary | std::ios::trunc) << script;
  // To read what an input does: AGSI_FUZZ_PRINT_SCRIPT=1 prints its script.
  if (std::getenv("AGSI_FUZZ_PRINT_SCRIPT") != nullptr) {
    std::fprintf(stderr, "-- %s, clock %llu Hz, timeout %g s\n%s", run.wholeRun ? "whole host" : "runner",
                 static_cast<unsigned long long>(run.options.clockHz), run.options.timeoutSeconds.value_or(0.0),
                 script.c_str());
  }
  if (run.wholeRun) {
    RunWholeHost(run.options, script);
  } else {
    RunScript(run.options, script);
  }
  return 0;
}
