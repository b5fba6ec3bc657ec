// The script's calls on the host itself: the chip's reset, host commands,
// menu entries, window updates, expectations and the end of the run.
#include "script_api.h"

namespace agsi::host::program {
namespace {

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

// os.exit(status) ends the run as quit() does, the report, the screenshots
// and the end of the waveforms included, and gives the run its exit status:
// true or nothing 0, false 1, or a number 0-255. Leaving the process
// straight away would lose all of these.
int Exit(lua_State* L) {
  Context& context = ContextOf(L);
  int status = 0;
  if (lua_isboolean(L, 1)) {
    status = lua_toboolean(L, 1) ? 0 : 1;
  } else if (!lua_isnoneornil(L, 1)) {
    const lua_Integer value = CheckInteger(L, 1);
    if (value < 0 || value > 255) {
      return luaL_error(L, "os.exit: status %d out of range (0-255)", static_cast<int>(value));
    }
    status = static_cast<int>(value);
  }
  if (L != context.script || !lua_isyieldable(L)) {
    return luaL_error(L, "os.exit() works only in the script's main body, not in a coroutine of its own");
  }
  context.exitStatus = status;
  context.reason = YieldReason::kQuit;
  return lua_yield(L, 0);
}

constexpr luaL_Reg kHostFunctions[] = {{"reset", Reset},   {"command", Command}, {"menu", Menu},
                                       {"update", Update}, {"expect", Expect},   {"quit", Quit},
                                       {nullptr, nullptr}};

}  // namespace

void RegisterHostApi(lua_State* L) {
  lua_pushglobaltable(L);
  luaL_setfuncs(L, kHostFunctions, 0);
  lua_pop(L, 1);
  lua_getglobal(L, "os");
  lua_pushcfunction(L, Exit);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 1);
}

}  // namespace agsi::host::program
