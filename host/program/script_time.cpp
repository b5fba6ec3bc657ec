// The script's time API: simulated cycles (wait, wait_us, wait_ms, clock,
// wait_until) and real time (sleep, sleep_until), which hands control back
// to the host.
#include <limits>
#include <optional>

#include "script_api.h"
#include "time_values.h"

namespace agsi::host::program {
namespace {

// wait_us(n), wait_ms(n): at least that much simulated time at the clock
// frequency, in whole cycles; a time that is more cycles than the clock
// can count is an error at the script's line.
template <uint64_t kUnitsPerSecond>
int WaitTime(lua_State* L) {
  const lua_Integer amount = luaL_checkinteger(L, 1);
  luaL_argcheck(L, amount >= 0, 1, "time must not be negative");
  Context& context = ContextOf(L);
  const std::optional<uint64_t> cycles = CyclesFor(static_cast<uint64_t>(amount), kUnitsPerSecond, context.clockHz);
  if (!cycles) {
    return luaL_error(L, "%I %s at %s is more cycles than the clock can count (its last cycle is %I)", amount,
                      kUnitsPerSecond == 1'000'000 ? "us" : "ms", FormatFrequency(context.clockHz).c_str(),
                      static_cast<lua_Integer>(Simulator::kLastCycle));
  }
  return Guarded(L, [&] {
    AdvanceWithinLimit(context, *cycles);
    return Finish(L, 0);
  });
}

// The cycle at which the earliest armed timer expires, or nil.
int NextDeadline(lua_State* L) {
  // Within the clock's range (NextDeadline), so an exact script integer.
  const std::optional<uint64_t> deadline = ContextOf(L).simulator.NextDeadline();
  if (deadline) {
    lua_pushinteger(L, static_cast<lua_Integer>(*deadline));
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// Real time in milliseconds on a steady clock.
int RealTimeMs(lua_State* L) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  lua_pushinteger(L, static_cast<lua_Integer>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
  return 1;
}

int Wait(lua_State* L) {
  const lua_Integer cycles = luaL_checkinteger(L, 1);
  luaL_argcheck(L, cycles >= 0, 1, "cycle count must not be negative");
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    AdvanceWithinLimit(context, static_cast<uint64_t>(cycles));
    return Finish(L, 0);
  });
}

// The clock never passes Simulator::kLastCycle: an exact script integer.
int Clock(lua_State* L) {
  static_assert(Simulator::kLastCycle <= static_cast<uint64_t>(std::numeric_limits<lua_Integer>::max()));
  lua_pushinteger(L, static_cast<lua_Integer>(ContextOf(L).simulator.Clock()));
  return 1;
}

int Sleep(lua_State* L) {
  const lua_Integer milliseconds = luaL_checkinteger(L, 1);
  luaL_argcheck(L, milliseconds >= 0, 1, "milliseconds must not be negative");
  // The event loop's timers count milliseconds in 32 bits.
  if (static_cast<uint64_t>(milliseconds) > kMaxRealTimeMs) {
    return luaL_error(L, "sleep(%I) is longer than the host can wait: at most %I ms (24.8 days)", milliseconds,
                      static_cast<lua_Integer>(kMaxRealTimeMs));
  }
  Context& context = ContextOf(L);
  if (L != context.script || !lua_isyieldable(L)) {
    return luaL_error(L, "sleep() works only in the script's main body, not in a coroutine of its own");
  }
  context.sleep = std::chrono::milliseconds(milliseconds);
  context.reason = YieldReason::kSleep;
  return lua_yield(L, 0);
}

constexpr luaL_Reg kTimeFunctions[] = {{"wait", Wait},
                                       {"clock", Clock},
                                       {"sleep", Sleep},
                                       {"wait_us", WaitTime<1'000'000>},
                                       {"wait_ms", WaitTime<1'000>},
                                       {nullptr, nullptr}};

// Script functions written in Lua over the host's own: waiting on a
// condition over simulated cycles (the clock jumps from timer to timer, as
// nothing else changes while the program waits) and over real time (for the
// windows' own timers). Errors name the caller's line.
constexpr const char kPrelude[] = R"lua(
local next_deadline, realtime_ms = ...

local function check(condition, amount, what)
  if type(condition) ~= "function" then error(what .. ": the condition must be a function", 3) end
  if math.type(amount) ~= "integer" or amount < 0 then error(what .. ": the limit must be a whole number >= 0", 3) end
end

function wait_until(condition, cycles)
  check(condition, cycles, "wait_until")
  local start = clock()
  -- The clock stops at its last cycle, math.maxinteger.
  local limit = cycles <= math.maxinteger - start and start + cycles or math.maxinteger
  while true do
    update()
    if condition() then return clock() - start end
    local now = clock()
    if now >= limit then error(string.format("condition not met within %d cycles", cycles), 2) end
    local due = next_deadline()
    local target = limit
    if due ~= nil and due > now and due < limit then target = due end
    wait(target - now)
  end
end

function sleep_until(condition, ms)
  check(condition, ms, "sleep_until")
  local start = realtime_ms()
  while true do
    if condition() then return realtime_ms() - start end
    if realtime_ms() - start >= ms then error(string.format("condition not met within %d ms", ms), 2) end
    sleep(10)
  end
end
)lua";

void RunPrelude(lua_State* L) {
  if (luaL_loadbuffer(L, kPrelude, sizeof kPrelude - 1, kPreludeName) != LUA_OK) lua_error(L);
  lua_pushcfunction(L, NextDeadline);
  lua_pushcfunction(L, RealTimeMs);
  lua_call(L, 2, 0);
}

}  // namespace

void RegisterTimeApi(lua_State* L) {
  lua_pushglobaltable(L);
  luaL_setfuncs(L, kTimeFunctions, 0);
  lua_pop(L, 1);
  // The options take no frequency above kMaxClockHz: an exact script integer.
  static_assert(kMaxClockHz <= static_cast<uint64_t>(std::numeric_limits<lua_Integer>::max()));
  const uint64_t clockHz = ContextOf(L).clockHz;
  lua_pushinteger(L, static_cast<lua_Integer>(clockHz));
  lua_setglobal(L, "CLOCK_HZ");
  RunPrelude(L);
}

}  // namespace agsi::host::program
