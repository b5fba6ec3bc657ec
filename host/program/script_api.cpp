// The pieces that the script's API groups share: the yield at the end of a
// host call and the checks of the arguments that name addresses, chip and
// virtual registers and menu entries.
#include "script_api.h"

namespace agsi::host::program {
namespace {

int ContinueWithResults(lua_State*, int, lua_KContext results) { return static_cast<int>(results); }

}  // namespace

int YieldToRunner(lua_State* L, int results) {
  Context& context = ContextOf(L);
  YieldReason reason = YieldReason::kNone;
  if (context.simulator.Clock() >= context.cycleLimit) {
    reason = YieldReason::kCycleLimit;
  } else if (context.stepping) {
    reason = YieldReason::kStep;
  } else if (context.sliceTime.load(std::memory_order_relaxed) == SliceTime::kLong ||
             context.hostCalls % kHostCallsPerCheck == 0) {
    reason = YieldReason::kCheck;
  } else {
    return results;
  }
  if (L != context.script || !lua_isyieldable(L)) return results;
  context.reason = reason;
  return lua_yieldk(L, 0, results, ContinueWithResults);
}

void RaiseOutOfRange(lua_State* L, const char* what, lua_Integer value) {
  luaL_error(L, "%s out of range: %I", what, value);
}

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

void SelectEntry(Context& context, MenuEntry* entry) {
  if (context.selectEntry) {
    context.selectEntry(entry);
  } else {
    context.simulator.SelectMenuEntry(entry);
  }
}

}  // namespace agsi::host::program
