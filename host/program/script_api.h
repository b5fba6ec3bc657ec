// What the script runner and its API files share: the run's context in each
// Lua thread, where slices end, the wrapper that turns C++ exceptions into
// Lua errors, the end of a host call (where a step, the cycle limit or the
// end of a slice yields), the argument checks, and each API group's
// registration. Qt-free.
#pragma once

#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "script_runner.h"
#include "simulated_time.h"
#include "simulator.h"

namespace agsi::host::program {

class Firmware;

// Why the script's coroutine gave control back to the runner.
enum class YieldReason { kNone, kCheck, kStep, kCycleLimit, kSleep, kQuit };

// How far the real time of a slice has run; the runner's watchdog moves it
// on from its own thread.
enum class SliceTime : uint8_t {
  kLeft,  // the slice goes on
  kUp,    // the slice ends at the next check call (or hook look)
  kLong,  // the slice has run kLongSlices times its time: it ends at the next host call or look
};

// A slice whose time is up ends at the next host call whose number is a
// multiple of this: where a slice ends the host's event loop runs, and two
// runs of a script should see the windows' events at the same calls. About
// as many calls as the VM used to run instructions between two looks at the
// clock in a busy-poll loop; at full speed a tenth of a millisecond.
inline constexpr uint64_t kHostCallsPerCheck = 2048;
// VM instructions between two looks of the hook once a slice's time is up:
// a script that made no host call since the last look ends its slice there.
inline constexpr int kInstructionsPerCheck = 20000;
// Host calls that wait on the window system may be slow, and a script may
// work long between its calls; a slice that has run this many times its
// time ends at the next host call (or look of the hook) all the same, so
// that the main window stays live. Far beyond the time of kHostCallsPerCheck
// traced calls on a busy machine, so that it does not move the ends of
// ordinary slices.
inline constexpr int kLongSlices = 100;

struct ScriptRunner::Context {
  Context(Simulator& s, std::string p, std::vector<std::string> a)
      : simulator(s), path(std::move(p)), arguments(std::move(a)) {}

  Simulator& simulator;
  std::string path;
  std::vector<std::string> arguments;
  lua_State* state = nullptr;
  lua_State* script = nullptr;  // the coroutine running the script's main body
  uint64_t cycleLimit = std::numeric_limits<uint64_t>::max();
  uint64_t clockHz = kDefaultClockHz;
  std::function<void(MenuEntry*)> selectEntry;
  bool stepping = false;
  bool over = false;
  bool quit = false;
  YieldReason reason = YieldReason::kNone;
  std::atomic<SliceTime> sliceTime{SliceTime::kLeft};
  uint64_t hostCalls = 0;        // every call that ends in Finish, in every coroutine
  uint64_t hostCallsAtLook = 0;  // at the hook's last look
  std::chrono::milliseconds sleep{0};
  uint64_t accesses = 0;
  std::string error;
  std::string traceback;           // the script's own frames where the error came up
  std::optional<int> exitStatus;   // os.exit(status): the run's exit status
  Firmware* firmware = nullptr;  // the program on the chip (--firmware), or none
  std::string sourceText;        // a script given as text instead of a file
};

using Context = ScriptRunner::Context;

// Every thread of the state carries the context in its extra space (Lua
// copies the main thread's extra space into each new thread).
inline Context& ContextOf(lua_State* L) {
  return **reinterpret_cast<Context**>(reinterpret_cast<char*>(L) - LUA_EXTRASPACE);
}

// Raises a Lua error from a C++ exception. The message is copied out of the
// exception first, so that no C++ object is alive when Lua unwinds. Inlined
// into each API function: the bus accesses are the script's hot path.
template <typename Body>
[[gnu::always_inline]] inline int Guarded(lua_State* L, Body&& body) {
  char message[600];
  try {
    return body();
  } catch (const std::exception& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
  }
  return luaL_error(L, "%s", message);
}

// The rest of Finish, out of line: yields when the runner has to look.
int YieldToRunner(lua_State* L, int results);

// Ends a host call: the coroutine yields when the runner has to look
// (cycle limit reached, single step, the slice's time up at a check call)
// and returns the call's results when it is resumed. Coroutines of the
// script's own, and calls from places where Lua cannot yield, simply go
// on. Inline, as every bus access ends here.
inline int Finish(lua_State* L, int results) {
  Context& context = ContextOf(L);
  ++context.hostCalls;
  if (!context.stepping && context.simulator.Clock() < context.cycleLimit &&
      context.sliceTime.load(std::memory_order_relaxed) == SliceTime::kLeft) {
    return results;
  }
  return YieldToRunner(L, results);
}

// Lets cycles pass, up to the cycle limit; timers expire on the way.
inline void AdvanceWithinLimit(Context& context, uint64_t cycles) {
  const uint64_t clock = context.simulator.Clock();
  const uint64_t room = clock < context.cycleLimit ? context.cycleLimit - clock : 0;
  context.simulator.Advance(cycles < room ? cycles : room);
}

// An integer argument; the usual argument error for anything else.
inline lua_Integer CheckInteger(lua_State* L, int index) {
  int isInteger = 0;
  const lua_Integer value = lua_tointegerx(L, index, &isInteger);
  return isInteger != 0 ? value : luaL_checkinteger(L, index);
}

// The error of CheckUnsigned, out of line so that the check stays small.
void RaiseOutOfRange(lua_State* L, const char* what, lua_Integer value);

// An integer argument from 0 to `maximum`; "`what` out of range" else.
inline uint32_t CheckUnsigned(lua_State* L, int index, uint64_t maximum, const char* what) {
  const lua_Integer value = CheckInteger(L, index);
  if (value < 0 || static_cast<uint64_t>(value) > maximum) RaiseOutOfRange(L, what, value);
  return static_cast<uint32_t>(value);
}

inline uint32_t CheckAddress(lua_State* L, int index) { return CheckUnsigned(L, index, kMemorySize - 1, "address"); }
// A chip register given by its address or its name ("P2", "BUSCON3").
uint32_t CheckSfr(lua_State* L, int index);
uintptr_t CheckVtr(lua_State* L, int index);
MenuEntry* CheckMenuEntry(lua_State* L, int index);

// Picks a menu entry the way the runner was told to (SetMenuSelector).
void SelectEntry(Context& context, MenuEntry* entry);

// The chunk name of the host's own Lua code, which Location() passes over.
inline constexpr char kPreludeName[] = "=agsi-host";

// The API groups, each from its own file; they set globals of the state.
void RegisterBusApi(lua_State* L);     // mem, sfr, vtr
void RegisterTimeApi(lua_State* L);    // wait, clock, sleep, wait_until ...
void RegisterHostApi(lua_State* L);    // reset, command, menu, update, expect, quit
void RegisterWindowApi(lua_State* L);  // open, window, focus and the window methods
void RegisterCpuApi(lua_State* L);     // cpu, console; with firmware, the time functions run it

}  // namespace agsi::host::program
