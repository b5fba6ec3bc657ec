// The script's window API: open(), window() and focus(), and the methods of
// a window object, which read and use the plug-ins' real widgets as a user
// does. The only part of the script runner that knows Qt.
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "script_api.h"
#include "window_access.h"

namespace agsi::host::program {
namespace {

constexpr const char* kWindowType = "agsi-host window";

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

constexpr luaL_Reg kWindowFunctions[] = {
    {"window", WindowOf}, {"open", OpenWindow}, {"focus", Focus}, {nullptr, nullptr}};
constexpr luaL_Reg kWindowMethods[] = {
    {"caption", MethodCaption}, {"text", WindowText},   {"rows", WindowRows},     {"checked", WindowChecked},
    {"visible", WindowVisible}, {"selected", WindowSelected}, {"click", WindowClick}, {"select", WindowSelect},
    {"key", WindowKey},         {"close", WindowClose}, {"isopen", WindowIsOpen}, {"rect", WindowRect},
    {"move", WindowMove},       {"activate", WindowActivate}, {nullptr, nullptr}};

}  // namespace

void RegisterWindowApi(lua_State* L) {
  lua_pushglobaltable(L);
  luaL_setfuncs(L, kWindowFunctions, 0);
  lua_pop(L, 1);

  luaL_newmetatable(L, kWindowType);
  lua_newtable(L);
  luaL_setfuncs(L, kWindowMethods, 0);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, WindowToString);
  lua_setfield(L, -2, "__tostring");
  lua_pop(L, 1);
}

}  // namespace agsi::host::program
