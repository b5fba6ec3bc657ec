#include "script_runner.h"

#include <lua.hpp>

#include <QWidget>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "register_values.h"
#include "simulated_time.h"
#include "simulator.h"
#include "window_access.h"

namespace agsi::host::program {

// Why the script's coroutine gave control back to the runner.
enum class YieldReason { kNone, kCheck, kStep, kCycleLimit, kSleep, kQuit };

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
  bool started = false;
  bool over = false;
  bool quit = false;
  YieldReason reason = YieldReason::kNone;
  std::chrono::milliseconds sleep{0};
  uint64_t accesses = 0;
  std::string error;
};

namespace {

using Context = ScriptRunner::Context;

constexpr const char* kWindowType = "agsi-host window";

// Every thread of the state carries the context in its extra space (Lua
// copies the main thread's extra space into each new thread).
Context& ContextOf(lua_State* L) {
  return **reinterpret_cast<Context**>(reinterpret_cast<char*>(L) - LUA_EXTRASPACE);
}

void SetContext(lua_State* L, Context* context) {
  *reinterpret_cast<Context**>(reinterpret_cast<char*>(L) - LUA_EXTRASPACE) = context;
}

// Raises a Lua error from a C++ exception. The message is copied out of the
// exception first, so that no C++ object is alive when Lua unwinds.
template <typename Body>
int Guarded(lua_State* L, Body&& body) {
  char message[600];
  try {
    return body();
  } catch (const std::exception& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
  }
  return luaL_error(L, "%s", message);
}

int ContinueWithResults(lua_State*, int, lua_KContext results) { return static_cast<int>(results); }

// Ends a host call: the coroutine yields when the runner has to look
// (cycle limit reached, single step) and returns the call's results when it
// is resumed. Coroutines of the script's own, and calls from places where
// Lua cannot yield, simply go on.
int Finish(lua_State* L, int results) {
  Context& context = ContextOf(L);
  YieldReason reason = YieldReason::kNone;
  if (context.simulator.Clock() >= context.cycleLimit) {
    reason = YieldReason::kCycleLimit;
  } else if (context.stepping) {
    reason = YieldReason::kStep;
  } else {
    return results;
  }
  if (L != context.script || !lua_isyieldable(L)) return results;
  context.reason = reason;
  return lua_yieldk(L, 0, results, ContinueWithResults);
}

// Where the script gives the VM a count hook: ends slices of loops that make
// no host call.
void CheckHook(lua_State* L, lua_Debug*) {
  Context& context = ContextOf(L);
  if (L != context.script || !lua_isyieldable(L)) return;
  context.reason = YieldReason::kCheck;
  lua_yield(L, 0);
}

uint32_t CheckUnsigned(lua_State* L, int index, uint64_t maximum, const char* what) {
  const lua_Integer value = luaL_checkinteger(L, index);
  if (value < 0 || static_cast<uint64_t>(value) > maximum) {
    luaL_error(L, "%s out of range: %I", what, value);
  }
  return static_cast<uint32_t>(value);
}

uint32_t CheckAddress(lua_State* L, int index) { return CheckUnsigned(L, index, kMemorySize - 1, "address"); }

// A chip register given by its address or its name ("P2", "BUSCON3").
uint32_t CheckSfr(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) {
    const char* name = lua_tostring(L, index);
    const std::optional<uint32_t> address = ContextOf(L).simulator.FindSfr(name);
    if (!address) luaL_error(L, "unknown chip register '%s'", name);
    return *address;
  }
  return CheckUnsigned(L, index, 0xFFFF, "chip register address");
}

uintptr_t CheckVtr(lua_State* L, int index) {
  const char* name = luaL_checkstring(L, index);
  const std::optional<uintptr_t> handle = ContextOf(L).simulator.FindVtr(name);
  if (!handle) luaL_error(L, "unknown virtual register '%s'", name);
  return *handle;
}

MenuEntry* CheckMenuEntry(lua_State* L, int index) {
  const char* text = luaL_checkstring(L, index);
  MenuEntry* entry = ContextOf(L).simulator.FindMenuEntry(text);
  if (entry == nullptr) luaL_error(L, "no menu entry '%s'", text);
  return entry;
}

// One bus access: the access itself, then its cycles, during which the
// plug-ins' timers may expire.
void CountAccess(Context& context) {
  ++context.accesses;
  const uint64_t room = context.cycleLimit - std::min(context.cycleLimit, context.simulator.Clock());
  context.simulator.Advance(std::min(kBusAccessCycles, room));
}

// ---- mem ------------------------------------------------------------------

int MemRead(lua_State* L) {
  const uint32_t address = CheckAddress(L, 1);
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    const uint8_t value = context.simulator.Read8(address);
    CountAccess(context);
    lua_pushinteger(L, value);
    return Finish(L, 1);
  });
}

int MemWrite(lua_State* L) {
  const uint32_t address = CheckAddress(L, 1);
  const uint32_t value = CheckUnsigned(L, 2, 0xFF, "byte");
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    context.simulator.Write8(address, static_cast<uint8_t>(value));
    CountAccess(context);
    return Finish(L, 0);
  });
}

int MemRead16(lua_State* L) {
  const uint32_t address = CheckUnsigned(L, 1, kMemorySize - 2, "address");
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    const uint16_t value = context.simulator.Read16(address);
    CountAccess(context);
    lua_pushinteger(L, value);
    return Finish(L, 1);
  });
}

int MemWrite16(lua_State* L) {
  const uint32_t address = CheckUnsigned(L, 1, kMemorySize - 2, "address");
  const uint32_t value = CheckUnsigned(L, 2, 0xFFFF, "word");
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    context.simulator.Write16(address, static_cast<uint16_t>(value));
    CountAccess(context);
    return Finish(L, 0);
  });
}

// ---- sfr ------------------------------------------------------------------

int SfrRead(lua_State* L) {
  const uint32_t address = CheckSfr(L, 1);
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    const uint16_t value = context.simulator.ReadSfr(address);
    CountAccess(context);
    lua_pushinteger(L, value);
    return Finish(L, 1);
  });
}

int SfrWrite(lua_State* L) {
  const uint32_t address = CheckSfr(L, 1);
  const uint32_t value = CheckUnsigned(L, 2, 0xFFFF, "chip register value");
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    context.simulator.WriteSfr(address, static_cast<uint16_t>(value));
    CountAccess(context);
    return Finish(L, 0);
  });
}

// ---- vtr: the user's view, as an edit in the host ---------------------------

int VtrGet(lua_State* L) {
  const uintptr_t handle = CheckVtr(L, 1);
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    lua_pushinteger(L, context.simulator.ReadVtrAsUser(handle));
    return Finish(L, 1);
  });
}

int VtrSet(lua_State* L) {
  const uintptr_t handle = CheckVtr(L, 1);
  Context& context = ContextOf(L);
  const VirtualRegister& vtr = context.simulator.Vtrs()[handle - 1];
  const lua_Integer given = luaL_checkinteger(L, 2);
  char problem[200] = "";
  if (const std::optional<std::string> text = VtrValueProblem(vtr, given)) {
    std::snprintf(problem, sizeof problem, "%s", text->c_str());
  }
  if (problem[0] != '\0') return luaL_error(L, "%s", problem);
  const auto value = static_cast<uint32_t>(given);
  return Guarded(L, [&] {
    context.simulator.EditVtr(handle, value);
    return Finish(L, 0);
  });
}

// ---- time -----------------------------------------------------------------

// Lets cycles pass, up to the cycle limit; timers expire on the way.
void AdvanceWithinLimit(Context& context, uint64_t cycles) {
  const uint64_t room = context.cycleLimit - std::min(context.cycleLimit, context.simulator.Clock());
  context.simulator.Advance(std::min(cycles, room));
}

// wait_us(n), wait_ms(n): at least that much simulated time at the clock
// frequency, in whole cycles.
template <uint64_t kUnitsPerSecond>
int WaitTime(lua_State* L) {
  const lua_Integer amount = luaL_checkinteger(L, 1);
  luaL_argcheck(L, amount >= 0, 1, "time must not be negative");
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    AdvanceWithinLimit(context, CyclesFor(static_cast<uint64_t>(amount), kUnitsPerSecond, context.clockHz));
    return Finish(L, 0);
  });
}

// The cycle at which the earliest armed timer expires, or nil.
int NextDeadline(lua_State* L) {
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

int Clock(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(ContextOf(L).simulator.Clock()));
  return 1;
}

int Sleep(lua_State* L) {
  const lua_Integer milliseconds = luaL_checkinteger(L, 1);
  luaL_argcheck(L, milliseconds >= 0, 1, "milliseconds must not be negative");
  Context& context = ContextOf(L);
  if (L != context.script || !lua_isyieldable(L)) {
    return luaL_error(L, "sleep() works only in the script's main body, not in a coroutine of its own");
  }
  context.sleep = std::chrono::milliseconds(milliseconds);
  context.reason = YieldReason::kSleep;
  return lua_yield(L, 0);
}

// Ends the script here and asks the host to end the run, as if the user
// closed it: in the main window's case the window closes.
int Quit(lua_State* L) {
  Context& context = ContextOf(L);
  if (L != context.script || !lua_isyieldable(L)) {
    return luaL_error(L, "quit() works only in the script's main body, not in a coroutine of its own");
  }
  context.reason = YieldReason::kQuit;
  return lua_yield(L, 0);
}

// ---- host -----------------------------------------------------------------

void SelectEntry(Context& context, MenuEntry* entry) {
  if (context.selectEntry) {
    context.selectEntry(entry);
  } else {
    context.simulator.SelectMenuEntry(entry);
  }
}

int Reset(lua_State* L) {
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    context.simulator.ResetAll();
    return Finish(L, 0);
  });
}

int Command(lua_State* L) {
  const char* text = luaL_checkstring(L, 1);
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    lua_pushboolean(L, (context.simulator.ExecuteCommand(text) & 1u) != 0);
    return Finish(L, 1);
  });
}

int Menu(lua_State* L) {
  MenuEntry* entry = CheckMenuEntry(L, 1);
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    SelectEntry(context, entry);
    return Finish(L, 0);
  });
}

int Update(lua_State* L) {
  Context& context = ContextOf(L);
  context.simulator.UpdateWindows();
  return Finish(L, 0);
}

int Expect(lua_State* L) {
  luaL_checkany(L, 1);
  if (lua_toboolean(L, 1)) return 0;
  const char* message = luaL_optstring(L, 2, "condition is false");
  return luaL_error(L, "expectation failed: %s", message);
}

// ---- windows ----------------------------------------------------------------

void PushWindow(lua_State* L, MenuEntry* entry) {
  auto** slot = static_cast<MenuEntry**>(lua_newuserdatauv(L, sizeof(MenuEntry*), 0));
  *slot = entry;
  luaL_setmetatable(L, kWindowType);
}

MenuEntry* CheckWindowEntry(lua_State* L) {
  return *static_cast<MenuEntry**>(luaL_checkudata(L, 1, kWindowType));
}

// The open window behind a window object; an error once it is closed.
QWidget* CheckOpenWindow(lua_State* L) {
  MenuEntry* entry = CheckWindowEntry(L);
  QWidget* window = FindSlotWindow(*entry);
  if (window == nullptr) luaL_error(L, "the window of menu entry '%s' is closed", entry->menuText);
  return window;
}

int CheckControlNumber(lua_State* L, int index) {
  return static_cast<int>(CheckUnsigned(L, index, 0xFFFF, "control number"));
}

int OpenWindow(lua_State* L) {
  MenuEntry* entry = CheckMenuEntry(L, 1);
  Context& context = ContextOf(L);
  return Guarded(L, [&] {
    if (FindSlotWindow(*entry) == nullptr) SelectEntry(context, entry);
    if (FindSlotWindow(*entry) == nullptr) {
      throw UsageError(std::string("menu entry '") + entry->menuText + "' opened no window");
    }
    PushWindow(L, entry);
    return Finish(L, 1);
  });
}

int WindowOf(lua_State* L) {
  MenuEntry* entry = CheckMenuEntry(L, 1);
  if (FindSlotWindow(*entry) == nullptr) {
    lua_pushnil(L);
  } else {
    PushWindow(L, entry);
  }
  return 1;
}

int MethodCaption(lua_State* L) {
  QWidget* window = CheckOpenWindow(L);
  return Guarded(L, [&] {
    const std::string caption = WindowCaption(window);
    lua_pushlstring(L, caption.data(), caption.size());
    return 1;
  });
}

// A window method on the control named by its second argument: the window
// and the number are checked first, then `body` runs on the found control.
template <typename Body>
int OnControl(lua_State* L, Body&& body) {
  QWidget* window = CheckOpenWindow(L);
  const int number = CheckControlNumber(L, 2);
  return Guarded(L, [&] { return body(FindControl(window, number)); });
}

int WindowText(lua_State* L) {
  return OnControl(L, [&](QWidget* control) {
    const std::string text = ControlText(control);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  });
}

int WindowRows(lua_State* L) {
  return OnControl(L, [&](QWidget* control) {
    const std::vector<std::string> rows = ControlRows(control);
    lua_createtable(L, static_cast<int>(rows.size()), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      lua_pushlstring(L, rows[i].data(), rows[i].size());
      lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
  });
}

int WindowChecked(lua_State* L) {
  return OnControl(L, [&](QWidget* control) {
    lua_pushboolean(L, IsChecked(control));
    return 1;
  });
}

int WindowVisible(lua_State* L) {
  return OnControl(L, [&](QWidget* control) {
    lua_pushboolean(L, IsShown(control));
    return 1;
  });
}

int WindowSelected(lua_State* L) {
  return OnControl(L, [&](QWidget* control) {
    lua_pushinteger(L, SelectedIndex(control));
    return 1;
  });
}

int WindowClick(lua_State* L) {
  return OnControl(L, [&](QWidget* control) {
    Click(control);
    return Finish(L, 0);
  });
}

int WindowSelect(lua_State* L) {
  const int index = static_cast<int>(CheckUnsigned(L, 3, 0xFFFF, "item index"));
  return OnControl(L, [&](QWidget* control) {
    SelectItem(control, index);
    return Finish(L, 0);
  });
}

int WindowKey(lua_State* L) {
  QWidget* window = CheckOpenWindow(L);
  const char* name = luaL_checkstring(L, 2);
  return Guarded(L, [&] {
    PressKey(window, name);
    return Finish(L, 0);
  });
}

int WindowClose(lua_State* L) {
  QWidget* window = CheckOpenWindow(L);
  return Guarded(L, [&] {
    CloseWindow(window);
    return Finish(L, 0);
  });
}

int WindowRect(lua_State* L) {
  QWidget* window = CheckOpenWindow(L);
  const ScreenRect rect = OuterRect(window);
  lua_createtable(L, 0, 6);
  const std::pair<const char*, int> fields[] = {{"left", rect.left},
                                                {"top", rect.top},
                                                {"right", rect.right},
                                                {"bottom", rect.bottom},
                                                {"width", rect.right - rect.left},
                                                {"height", rect.bottom - rect.top}};
  for (const auto& [name, value] : fields) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
  }
  return 1;
}

int CheckCoordinate(lua_State* L, int index) {
  const lua_Integer value = luaL_checkinteger(L, index);
  luaL_argcheck(L, value >= -32768 && value <= 32767, index, "screen coordinate out of range");
  return static_cast<int>(value);
}

int WindowMove(lua_State* L) {
  QWidget* window = CheckOpenWindow(L);
  const int left = CheckCoordinate(L, 2);
  const int top = CheckCoordinate(L, 3);
  return Guarded(L, [&] {
    MoveWindow(window, left, top);
    return Finish(L, 0);
  });
}

int WindowActivate(lua_State* L) {
  QWidget* window = CheckOpenWindow(L);
  return Guarded(L, [&] {
    ActivateWindow(window);
    return Finish(L, 0);
  });
}

// The menu entry of the plug-in window that the host was last told is
// active (AgsiHandleFocus), or nil.
int Focus(lua_State* L) {
  Simulator& simulator = ContextOf(L).simulator;
  const MenuEntry* entry = EntryOfWindow(simulator.MenuEntries(), simulator.Focus());
  if (entry == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushstring(L, PlainMenuText(*entry).c_str());
  }
  return 1;
}

int WindowIsOpen(lua_State* L) {
  lua_pushboolean(L, FindSlotWindow(*CheckWindowEntry(L)) != nullptr);
  return 1;
}

int WindowToString(lua_State* L) {
  lua_pushfstring(L, "window of menu entry '%s'", CheckWindowEntry(L)->menuText);
  return 1;
}

// ---- registration -------------------------------------------------------------

void SetFunctions(lua_State* L, const luaL_Reg* functions) { luaL_setfuncs(L, functions, 0); }

void AddTable(lua_State* L, const char* name, const luaL_Reg* functions) {
  lua_newtable(L);
  SetFunctions(L, functions);
  lua_setglobal(L, name);
}

constexpr luaL_Reg kMemFunctions[] = {
    {"read", MemRead}, {"write", MemWrite}, {"read16", MemRead16}, {"write16", MemWrite16}, {nullptr, nullptr}};
constexpr luaL_Reg kSfrFunctions[] = {{"read", SfrRead}, {"write", SfrWrite}, {nullptr, nullptr}};
constexpr luaL_Reg kVtrFunctions[] = {{"get", VtrGet}, {"set", VtrSet}, {nullptr, nullptr}};
constexpr luaL_Reg kGlobalFunctions[] = {
    {"wait", Wait},     {"clock", Clock},     {"sleep", Sleep},       {"reset", Reset},   {"command", Command},
    {"menu", Menu},     {"update", Update},   {"window", WindowOf},   {"open", OpenWindow}, {"expect", Expect},
    {"quit", Quit},     {"wait_us", WaitTime<1'000'000>}, {"wait_ms", WaitTime<1'000>}, {"focus", Focus},
    {nullptr, nullptr}};
constexpr luaL_Reg kWindowMethods[] = {
    {"caption", MethodCaption}, {"text", WindowText},   {"rows", WindowRows},     {"checked", WindowChecked},
    {"visible", WindowVisible}, {"selected", WindowSelected}, {"click", WindowClick}, {"select", WindowSelect},
    {"key", WindowKey},         {"close", WindowClose}, {"isopen", WindowIsOpen}, {"rect", WindowRect},
    {"move", WindowMove},       {"activate", WindowActivate}, {nullptr, nullptr}};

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
  local limit = start + cycles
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

constexpr const char kPreludeName[] = "=agsi-host";

void RunPrelude(lua_State* L) {
  if (luaL_loadbuffer(L, kPrelude, sizeof kPrelude - 1, kPreludeName) != LUA_OK) lua_error(L);
  lua_pushcfunction(L, NextDeadline);
  lua_pushcfunction(L, RealTimeMs);
  lua_call(L, 2, 0);
}

void RegisterApi(lua_State* L, const Context& context) {
  AddTable(L, "mem", kMemFunctions);
  AddTable(L, "sfr", kSfrFunctions);
  AddTable(L, "vtr", kVtrFunctions);
  lua_pushglobaltable(L);
  SetFunctions(L, kGlobalFunctions);
  lua_pop(L, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(kBusAccessCycles));
  lua_setglobal(L, "CYCLES_PER_ACCESS");
  lua_pushinteger(L, static_cast<lua_Integer>(context.clockHz));
  lua_setglobal(L, "CLOCK_HZ");
  RunPrelude(L);

  luaL_newmetatable(L, kWindowType);
  lua_newtable(L);
  SetFunctions(L, kWindowMethods);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, WindowToString);
  lua_setfield(L, -2, "__tostring");
  lua_pop(L, 1);

  // arg[0] is the script, arg[1..] what followed it on the command line.
  lua_createtable(L, static_cast<int>(context.arguments.size()), 1);
  lua_pushstring(L, context.path.c_str());
  lua_rawseti(L, -2, 0);
  for (std::size_t i = 0; i < context.arguments.size(); ++i) {
    lua_pushstring(L, context.arguments[i].c_str());
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  lua_setglobal(L, "arg");
}

// The error object of a failed chunk or coroutine as one line of text.
std::string ErrorText(lua_State* L) {
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string message(text, length);
    for (char& c : message) {
      if (c == '\n') c = ' ';
    }
    return message;
  }
  return std::string("script error (error object is a ") + luaL_typename(L, -1) + " value)";
}

}  // namespace

ScriptRunner::ScriptRunner(Simulator& simulator, std::string path, std::vector<std::string> arguments)
    : context_(std::make_unique<Context>(simulator, std::move(path), std::move(arguments))) {
  lua_State* L = luaL_newstate();
  context_->state = L;
  SetContext(L, context_.get());
  luaL_openlibs(L);
}

ScriptRunner::~ScriptRunner() { lua_close(context_->state); }

bool ScriptRunner::Load() {
  lua_State* L = context_->state;
  RegisterApi(L, *context_);
  if (luaL_loadfilex(L, context_->path.c_str(), "t") != LUA_OK) {
    context_->error = ErrorText(L);
    lua_pop(L, 1);
    context_->over = true;
    return false;
  }
  lua_State* script = lua_newthread(L);
  lua_setfield(L, LUA_REGISTRYINDEX, "agsi-host script");  // keeps the coroutine alive
  lua_xmove(L, script, 1);
  lua_sethook(script, CheckHook, LUA_MASKCOUNT, kInstructionsPerCheck);
  context_->script = script;
  return true;
}

void ScriptRunner::SetMenuSelector(std::function<void(MenuEntry*)> select) {
  context_->selectEntry = std::move(select);
}

void ScriptRunner::SetClockFrequency(uint64_t hz) { context_->clockHz = hz; }

void ScriptRunner::SetCycleLimit(std::optional<uint64_t> cycles) {
  context_->cycleLimit = cycles.value_or(std::numeric_limits<uint64_t>::max());
}

ScriptRunner::Outcome ScriptRunner::Run(std::chrono::nanoseconds slice) { return Resume(slice, false); }

ScriptRunner::Outcome ScriptRunner::Step(std::chrono::nanoseconds slice) { return Resume(slice, true); }

ScriptRunner::Outcome ScriptRunner::Resume(std::chrono::nanoseconds slice, bool stepping) {
  Context& context = *context_;
  if (context.script == nullptr || context.over) {
    if (!context.error.empty()) return Outcome::kFailed;
    return context.quit ? Outcome::kQuit : Outcome::kFinished;
  }
  const auto deadline = std::chrono::steady_clock::now() + slice;
  context.stepping = stepping;
  while (true) {
    if (context.simulator.Clock() >= context.cycleLimit) return Outcome::kCycleLimit;
    context.reason = YieldReason::kNone;
    int results = 0;
    const int status = lua_resume(context.script, context.state, 0, &results);
    if (status == LUA_OK) {
      context.over = true;
      return Outcome::kFinished;
    }
    if (status != LUA_YIELD) {
      context.error = ErrorText(context.script);
      context.over = true;
      return Outcome::kFailed;
    }
    lua_pop(context.script, results);
    switch (context.reason) {
      case YieldReason::kCycleLimit:
        return Outcome::kCycleLimit;
      case YieldReason::kSleep:
        return Outcome::kSleeping;
      case YieldReason::kQuit:
        context.over = true;
        context.quit = true;
        return Outcome::kQuit;
      case YieldReason::kStep:
        return Outcome::kPaused;
      case YieldReason::kCheck:
      case YieldReason::kNone:  // the script's own coroutine.yield() in its main body
        if (std::chrono::steady_clock::now() >= deadline) return Outcome::kPaused;
        break;
    }
  }
}

const std::string& ScriptRunner::Error() const { return context_->error; }
std::chrono::milliseconds ScriptRunner::SleepDuration() const { return context_->sleep; }
uint64_t ScriptRunner::Accesses() const { return context_->accesses; }
const std::string& ScriptRunner::Path() const { return context_->path; }

std::string ScriptRunner::Location() const {
  lua_State* script = context_->script;
  if (script == nullptr || context_->over || lua_status(script) != LUA_YIELD) return {};
  lua_Debug frame;
  for (int level = 0; lua_getstack(script, level, &frame) != 0; ++level) {
    lua_getinfo(script, "Sl", &frame);
    if (frame.currentline <= 0 || std::strcmp(frame.source, kPreludeName) == 0) continue;
    // The file's name, as the main window shows it.
    std::string file = frame.source[0] == '@' ? frame.source + 1 : frame.short_src;
    if (const std::size_t slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
    return file + ":" + std::to_string(frame.currentline);
  }
  return {};
}

}  // namespace agsi::host::program
