// The script's view of the firmware: the `cpu` table (registers, stepping,
// running to a place or a condition, breakpoints and data breakpoints,
// disassembly, symbols) and console(). With firmware the script is the user
// at the bench, and its time functions (wait, wait_us, wait_ms, wait_until)
// let the program run; without firmware every call of these functions is
// an error at the script's line that says what is missing.
#include <chrono>
#include <cstdio>
#include <thread>

#include "firmware_run.h"
#include "script_api.h"

namespace agsi::host::program {
namespace {

// Cycles the program runs between two looks of the runner (slice's end,
// cycle limit, pacing, a plug-in's stop request) and two tests of a
// wait_until condition: half a millisecond at 20 MHz.
constexpr uint64_t kChunkCycles = 10'000;
// Instructions cpu.step runs between two such looks.
constexpr uint64_t kChunkInstructions = 5'000;
// Shorter waits for pacing are not worth a turn of the event loop.
constexpr std::chrono::milliseconds kShortestPacingSleep{2};

Firmware& FirmwareOf(lua_State* L) {
  Firmware* firmware = ContextOf(L).firmware;
  if (firmware == nullptr) {
    lua_Debug frame;
    const char* name = "cpu";
    if (lua_getstack(L, 0, &frame) != 0 && lua_getinfo(L, "n", &frame) != 0 && frame.name != nullptr) {
      name = frame.name;
    }
    const bool global = std::string_view(name) == "console";
    luaL_error(L, "%s%s: no program runs on the chip: start agsi-host with --firmware FILE.hex", global ? "" : "cpu.",
               name);
  }
  return *firmware;
}

int ContinueWithResults(lua_State*, int, lua_KContext results) { return static_cast<int>(results); }

// Ends a call that ran the program: gives the runner a look where it has
// to (cycle limit, a single step, the slice's time up, a plug-in's
// request, pacing), then returns the results.
int FinishRun(lua_State* L, Firmware& firmware, int results, bool lookNow = false) {
  Context& context = ContextOf(L);
  ++context.hostCalls;
  Simulator& simulator = context.simulator;
  firmware.Pacing().Observe(simulator.Clock());
  const std::chrono::nanoseconds ahead = firmware.Pacing().Ahead(simulator.Clock());
  const bool yieldable = L == context.script && lua_isyieldable(L);
  YieldReason reason = YieldReason::kNone;
  if (simulator.Clock() >= context.cycleLimit) {
    reason = YieldReason::kCycleLimit;
  } else if (context.stepping || lookNow) {
    reason = YieldReason::kStep;
  } else if (ahead >= kShortestPacingSleep) {
    if (!yieldable) {
      std::this_thread::sleep_for(ahead);
    } else {
      context.sleep = std::chrono::duration_cast<std::chrono::milliseconds>(ahead);
      reason = YieldReason::kSleep;
    }
  } else if (context.sliceTime.load(std::memory_order_relaxed) != SliceTime::kLeft) {
    reason = YieldReason::kCheck;
  }
  if (reason == YieldReason::kNone || !yieldable) return results;
  context.reason = reason;
  return lua_yieldk(L, 0, results, ContinueWithResults);
}

void PushStop(lua_State* L, const Firmware& firmware, const cpu::Stop& stop) {
  lua_createtable(L, 0, 4);
  const std::string_view word = StopReasonWord(stop.reason);
  lua_pushlstring(L, word.data(), word.size());
  lua_setfield(L, -2, "reason");
  lua_pushinteger(L, stop.address);
  lua_setfield(L, -2, "address");
  lua_pushstring(L, stop.message.c_str());
  lua_setfield(L, -2, "message");
  lua_pushstring(L, firmware.DescribeStop(stop).c_str());
  lua_setfield(L, -2, "text");
}

// A code address given as a number or as a symbol of the loaded maps.
uint32_t CheckCodeAddress(lua_State* L, int index, const Firmware& firmware) {
  if (lua_type(L, index) == LUA_TSTRING) {
    const char* name = lua_tostring(L, index);
    const std::optional<uint32_t> address = firmware.Symbols().Find(name);
    if (!address) {
      luaL_error(L, firmware.Symbols().Empty() ? "no symbol '%s': load the assembler's map with cpu.symbols(FILE)"
                                               : "no symbol '%s' in the loaded symbol maps",
                 name);
    }
    return *address;
  }
  return CheckAddress(L, index);
}

uint64_t CheckCycleCount(lua_State* L, int index) {
  const lua_Integer cycles = CheckInteger(L, index);
  luaL_argcheck(L, cycles >= 0, index, "cycle count must not be negative");
  return static_cast<uint64_t>(cycles);
}

// run_chunk(target [, address]): lets the program run toward the target
// cycle for at most one chunk, stopping at a breakpoint, at a data
// breakpoint or (given) at the address. Returns whether the target is yet
// to be reached and the program can go on, and the stop, if any. Once the
// program has ended the chip stands still and only time passes (the
// plug-ins' timers run).
int RunChunk(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  Context& context = ContextOf(L);
  const uint64_t requested = CheckCycleCount(L, 1);
  const bool hasAddress = !lua_isnoneornil(L, 2);
  const uint32_t address = hasAddress ? CheckAddress(L, 2) : 0;
  bool lookNow = false;
  // Every C++ object of the run is gone before FinishRun may yield: a
  // yield leaves this function without running destructors.
  Guarded(L, [&] {
    Simulator& simulator = context.simulator;
    const uint64_t target = std::min(requested, context.cycleLimit);
    const uint64_t clock = simulator.Clock();
    bool more = false;
    std::optional<cpu::Stop> stop;
    if (clock < target) {
      const uint64_t chunkEnd = target - clock > kChunkCycles ? clock + kChunkCycles : target;
      if (firmware.Ended()) {
        simulator.Advance(chunkEnd - clock);
        more = simulator.Clock() < target;
      } else {
        const std::optional<uint32_t> runTo = firmware.RunTo();
        const std::optional<uint32_t> alsoStopAt = hasAddress ? std::optional<uint32_t>(address) : runTo;
        cpu::Stop result = firmware.Run(chunkEnd, UINT64_MAX, alsoStopAt);
        if (runTo && result.reason == cpu::StopReason::kBreakpoint && result.address == *runTo) firmware.SetRunTo({});
        if (result.reason == cpu::StopReason::kNone) {
          more = simulator.Clock() < target;
        } else {
          stop = std::move(result);
        }
      }
    }
    lua_pushboolean(L, more ? 1 : 0);
    if (stop) {
      PushStop(L, firmware, *stop);
    } else {
      lua_pushnil(L);
    }
    // The processor took a plug-in's stop request to end its run; the
    // request goes on to the host's driver, which ends the whole run, at
    // once rather than at the slice's end.
    if (stop && stop->reason == cpu::StopReason::kHostStop) simulator.RequestStop();
    const bool pause = stop && firmware.PausesAtStops() &&
                       (stop->reason == cpu::StopReason::kBreakpoint || stop->reason == cpu::StopReason::kWatchpoint);
    if (pause) firmware.RequestPause(*stop);
    lookNow = pause || (stop && stop->reason == cpu::StopReason::kHostStop);
    return 0;
  });
  return FinishRun(L, firmware, 2, lookNow);
}

// step_chunk(n): runs up to n instructions (at most one chunk of them) up
// to the cycle limit; returns how many ran and the stop, if any.
int StepChunk(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  Context& context = ContextOf(L);
  const lua_Integer requested = CheckInteger(L, 1);
  luaL_argcheck(L, requested >= 0, 1, "instruction count must not be negative");
  bool lookNow = false;
  Guarded(L, [&] {  // (no C++ object outlives it: see RunChunk)
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(requested), kChunkInstructions);
    const uint64_t before = firmware.Cpu().Instructions();
    std::optional<cpu::Stop> stop;
    if (count > 0 && !firmware.Ended() && context.simulator.Clock() < context.cycleLimit) {
      cpu::Stop result = firmware.Run(context.cycleLimit, count);
      if (result.reason != cpu::StopReason::kNone) stop = std::move(result);
    } else if (firmware.Ended()) {
      stop = *firmware.Ended();
    }
    if (stop && stop->reason == cpu::StopReason::kHostStop) context.simulator.RequestStop();
    const uint64_t after = firmware.Cpu().Instructions();
    lua_pushinteger(L, static_cast<lua_Integer>(after >= before ? after - before : after));
    if (stop) {
      PushStop(L, firmware, *stop);
    } else {
      lua_pushnil(L);
    }
    lookNow = stop && stop->reason == cpu::StopReason::kHostStop;
    return 0;
  });
  return FinishRun(L, firmware, 2, lookNow);
}

int ReadRegister(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  const char* name = luaL_checkstring(L, 1);
  const std::optional<uint16_t> value = firmware.Cpu().ReadRegister(name);
  if (!value) return luaL_error(L, "cpu.reg: unknown register '%s'", name);
  lua_pushinteger(L, *value);
  return 1;
}

int WriteRegister(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  const char* name = luaL_checkstring(L, 1);
  const uint32_t value = CheckUnsigned(L, 2, 0xFFFF, "register value");
  if (!firmware.Cpu().WriteRegister(name, static_cast<uint16_t>(value))) {
    return luaL_error(L, "cpu.set_reg: unknown register '%s'", name);
  }
  return 0;
}

int ProgramCounter(lua_State* L) {
  lua_pushinteger(L, FirmwareOf(L).Cpu().ProgramCounter());
  return 1;
}

int Instructions(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(FirmwareOf(L).Cpu().Instructions()));
  return 1;
}

// The stop that ended the program (nil while it can go on).
int Ended(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  if (firmware.Ended()) {
    PushStop(L, firmware, *firmware.Ended());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int Breakpoint(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  const uint32_t address = CheckCodeAddress(L, 1, firmware);
  const bool on = lua_isnoneornil(L, 2) || lua_toboolean(L, 2) != 0;
  firmware.SetBreakpoint(address, on);
  return 0;
}

int Watch(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  const uint32_t address = CheckCodeAddress(L, 1, firmware);
  static const char* const kKinds[] = {"read", "write", "access", nullptr};
  const int kind = luaL_checkoption(L, 2, "access", kKinds);
  const bool on = lua_isnoneornil(L, 3) || lua_toboolean(L, 3) != 0;
  const auto read = static_cast<uint8_t>(cpu::Cpu::Access::kRead);
  const auto write = static_cast<uint8_t>(cpu::Cpu::Access::kWrite);
  const uint8_t kinds = kind == 0 ? read : kind == 1 ? write : static_cast<uint8_t>(read | write);
  firmware.Cpu().SetWatchpoint(address, static_cast<cpu::Cpu::Access>(kinds), on);
  return 0;
}

int Disassemble(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  const uint32_t address = lua_isnoneornil(L, 1) ? firmware.Cpu().ProgramCounter() : CheckCodeAddress(L, 1, firmware);
  const lua_Integer count = luaL_optinteger(L, 2, 1);
  luaL_argcheck(L, count >= 1 && count <= 10'000, 2, "line count must be 1 to 10000");
  const std::string text = firmware.DisassemblyText(address, static_cast<int>(count));
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int Symbols(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  const char* path = luaL_checkstring(L, 1);
  // The error leaves by a jump that runs no destructor: the message is
  // copied out and the map gone first.
  char message[600] = "";
  lua_Integer count = 0;
  {
    auto map = SymbolMap::ReadFile(path);
    if (const std::string* error = std::get_if<std::string>(&map)) {
      std::snprintf(message, sizeof message, "%s", error->c_str());
    } else {
      const SymbolMap& loaded = std::get<SymbolMap>(map);
      firmware.Symbols().Merge(loaded);
      count = static_cast<lua_Integer>(loaded.Size());
    }
  }
  if (message[0] != '\0') return luaL_error(L, "%s", message);
  lua_pushinteger(L, count);
  return 1;
}

int Where(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  const uint32_t address = lua_isnoneornil(L, 1) ? firmware.Cpu().ProgramCounter() : CheckAddress(L, 1);
  const std::string name = firmware.Symbols().Describe(address);
  lua_pushstring(L, name.empty() ? FormatCodeAddress(address).c_str() : name.c_str());
  return 1;
}

int Address(lua_State* L) {
  Firmware& firmware = FirmwareOf(L);
  lua_pushinteger(L, CheckCodeAddress(L, 1, firmware));
  return 1;
}

int Console(lua_State* L) {
  const std::string_view text = FirmwareOf(L).Cpu().Console();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

constexpr luaL_Reg kCpuFunctions[] = {{"reg", ReadRegister},
                                      {"set_reg", WriteRegister},
                                      {"pc", ProgramCounter},
                                      {"instructions", Instructions},
                                      {"ended", Ended},
                                      {"breakpoint", Breakpoint},
                                      {"watch", Watch},
                                      {"disassemble", Disassemble},
                                      {"symbols", Symbols},
                                      {"where", Where},
                                      {"address", Address},
                                      {nullptr, nullptr}};

// The functions that run the program, in Lua over run_chunk and step_chunk,
// so that every chunk ends in a place where the runner may take over.
// Errors name the caller's line.
constexpr const char kFirmwarePrelude[] = R"lua(
local run_chunk, step_chunk, firmware = ...

local function need_firmware(what)
  if not firmware then
    error(what .. ": no program runs on the chip: start agsi-host with --firmware FILE.hex", 3)
  end
end

local function check_count(amount, what, level)
  if math.type(amount) ~= "integer" or amount < 0 then
    error(what .. ": the count must be a whole number >= 0", level + 1)
  end
end

if firmware then
  -- The time functions let the program run; a breakpoint or a data
  -- breakpoint ends a wait early (cpu.run says which).
  function wait(cycles)
    check_count(cycles, "wait", 2)
    local target = clock() + cycles
    while run_chunk(target) do end
  end
  function wait_us(us)
    check_count(us, "wait_us", 2)
    wait((us * CLOCK_HZ + 999999) // 1000000)
  end
  function wait_ms(ms)
    check_count(ms, "wait_ms", 2)
    wait((ms * CLOCK_HZ + 999) // 1000)
  end
  function wait_until(condition, cycles)
    if type(condition) ~= "function" then error("wait_until: the condition must be a function", 2) end
    check_count(cycles, "wait_until", 2)
    local start = clock()
    local limit = start + cycles
    while true do
      update()
      if condition() then return clock() - start end
      if clock() >= limit then error(string.format("condition not met within %d cycles", cycles), 2) end
      run_chunk(limit)
    end
  end
end

-- cpu.run(cycles): the program runs for that many cycles; the stop (a
-- table: reason, address, message, text) when it stopped before, else nil.
function cpu.run(cycles)
  need_firmware("cpu.run")
  check_count(cycles, "cpu.run", 2)
  local target = clock() + cycles
  while true do
    local more, stop = run_chunk(target)
    if stop then return stop end
    if not more then return nil end
  end
end

-- cpu.step(n): n instructions (1 by default); the stop, if one came first.
function cpu.step(n)
  need_firmware("cpu.step")
  n = n or 1
  check_count(n, "cpu.step", 2)
  while n > 0 do
    local ran, stop = step_chunk(n)
    if stop then return stop end
    if ran == 0 then return nil end
    n = n - ran
  end
  return nil
end

-- cpu.run_until(place, cycles): runs until the program next reaches the
-- address or label, or until the function returns true (tested after each
-- instruction); the cycles it took. An error when that does not happen
-- within the cycles, or when the program stops first.
function cpu.run_until(place, cycles)
  need_firmware("cpu.run_until")
  check_count(cycles, "cpu.run_until", 2)
  local start = clock()
  local limit = start + cycles
  if type(place) == "function" then
    while not place() do
      if clock() >= limit then error(string.format("condition not met within %d cycles", cycles), 2) end
      local ran, stop = step_chunk(1)
      if stop and stop.reason ~= "breakpoint" and stop.reason ~= "watchpoint" then
        error("the condition was not met: " .. stop.text, 2)
      end
    end
    return clock() - start
  end
  local address = cpu.address(place)
  while true do
    local more, stop = run_chunk(limit, address)
    if stop then
      if stop.reason == "breakpoint" and stop.address == address then return clock() - start end
      if stop.reason ~= "breakpoint" and stop.reason ~= "watchpoint" then
        error(string.format("%s not reached: %s", tostring(place), stop.text), 2)
      end
    elseif not more then
      error(string.format("%s not reached within %d cycles", tostring(place), cycles), 2)
    end
  end
end
)lua";

}  // namespace

void RegisterCpuApi(lua_State* L) {
  lua_newtable(L);
  luaL_setfuncs(L, kCpuFunctions, 0);
  lua_setglobal(L, "cpu");
  lua_pushcfunction(L, Console);
  lua_setglobal(L, "console");
  if (luaL_loadbuffer(L, kFirmwarePrelude, sizeof kFirmwarePrelude - 1, kPreludeName) != LUA_OK) lua_error(L);
  lua_pushcfunction(L, RunChunk);
  lua_pushcfunction(L, StepChunk);
  lua_pushboolean(L, ContextOf(L).firmware != nullptr ? 1 : 0);
  lua_call(L, 3, 0);
}

}  // namespace agsi::host::program
