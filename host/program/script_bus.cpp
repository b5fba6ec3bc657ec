// The script's bus and register API: mem.* and sfr.* as the program's own
// accesses, each costing kBusAccessCycles, and vtr.* as the user's view.
#include <optional>
#include <string>
#include <type_traits>

#include "register_values.h"
#include "script_api.h"

namespace agsi::host::program {
namespace {

// The access's cycles, up to the cycle limit; the plug-ins' timers may
// expire during them.
void CountAccess(Context& context) {
  ++context.accesses;
  AdvanceWithinLimit(context, kBusAccessCycles);
}

// One bus access of the script: `access` on the simulator (its value, if it
// gives one, is the call's result), then the access's cycles. A refused
// access is a Lua error that the script can catch.
template <typename Access>
[[gnu::always_inline]] inline int BusAccess(lua_State* L, Access&& access) {
  Context& context = ContextOf(L);
  constexpr bool kGivesValue = !std::is_void_v<std::invoke_result_t<Access, Simulator&>>;
  const int results = Guarded(L, [&] {
    if constexpr (kGivesValue) {
      const lua_Integer value = access(context.simulator);
      CountAccess(context);
      lua_pushinteger(L, value);
    } else {
      access(context.simulator);
      CountAccess(context);
    }
    return kGivesValue ? 1 : 0;
  });
  return Finish(L, results);
}

// ---- mem ------------------------------------------------------------------

uint32_t CheckWordAddress(lua_State* L, int index) { return CheckUnsigned(L, index, kMemorySize - 2, "address"); }

int MemRead(lua_State* L) {
  const uint32_t address = CheckAddress(L, 1);
  return BusAccess(L, [=](Simulator& s) { return s.Read8(address); });
}

int MemWrite(lua_State* L) {
  const uint32_t address = CheckAddress(L, 1);
  const auto value = static_cast<uint8_t>(CheckUnsigned(L, 2, 0xFF, "byte"));
  return BusAccess(L, [=](Simulator& s) { s.Write8(address, value); });
}

int MemRead16(lua_State* L) {
  const uint32_t address = CheckWordAddress(L, 1);
  return BusAccess(L, [=](Simulator& s) { return s.Read16(address); });
}

int MemWrite16(lua_State* L) {
  const uint32_t address = CheckWordAddress(L, 1);
  const auto value = static_cast<uint16_t>(CheckUnsigned(L, 2, 0xFFFF, "word"));
  return BusAccess(L, [=](Simulator& s) { s.Write16(address, value); });
}

// ---- sfr ------------------------------------------------------------------

int SfrRead(lua_State* L) {
  const uint32_t address = CheckSfr(L, 1);
  return BusAccess(L, [=](Simulator& s) { return s.ReadSfr(address); });
}

int SfrWrite(lua_State* L) {
  const uint32_t address = CheckSfr(L, 1);
  const auto value = static_cast<uint16_t>(CheckUnsigned(L, 2, 0xFFFF, "chip register value"));
  return BusAccess(L, [=](Simulator& s) { s.WriteSfr(address, value); });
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

void AddTable(lua_State* L, const char* name, const luaL_Reg* functions) {
  lua_newtable(L);
  luaL_setfuncs(L, functions, 0);
  lua_setglobal(L, name);
}

constexpr luaL_Reg kMemFunctions[] = {
    {"read", MemRead}, {"write", MemWrite}, {"read16", MemRead16}, {"write16", MemWrite16}, {nullptr, nullptr}};
constexpr luaL_Reg kSfrFunctions[] = {{"read", SfrRead}, {"write", SfrWrite}, {nullptr, nullptr}};
constexpr luaL_Reg kVtrFunctions[] = {{"get", VtrGet}, {"set", VtrSet}, {nullptr, nullptr}};

}  // namespace

void RegisterBusApi(lua_State* L) {
  AddTable(L, "mem", kMemFunctions);
  AddTable(L, "sfr", kSfrFunctions);
  AddTable(L, "vtr", kVtrFunctions);
  lua_pushinteger(L, static_cast<lua_Integer>(kBusAccessCycles));
  lua_setglobal(L, "CYCLES_PER_ACCESS");
}

}  // namespace agsi::host::program
