// The window frame of both DLLs with real input under Wine: opened from the
// menu entry, owned by the host's main window, moved by dragging its caption,
// closed with the Escape key and reopened exactly where it was, Enter
// ignored, activation reported to the host, and the host's close; and the
// DLL unloaded by the host while its window is open.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "simulator.h"
#include "win32_harness.h"

namespace {

using agsi::host::Simulator;
using wintest::HostMainWindow;

struct Plugin {
  const char* file;
  const char* menuText;  // without the '&'
};
constexpr Plugin kPlugins[] = {{GLYPHPANE_PATH, "LCD-Module"}, {KEYLAMP_LIBRARY, "Key/LEDs"}};
// Test names show the DLL's file.
void PrintTo(const Plugin& value, std::ostream* out) { *out << value.file; }

class WindowFrame : public ::testing::TestWithParam<Plugin> {
 protected:
  void SetUp() override {
    sim.Load(GetParam().file);
    sim.ResetAll();
    entry = sim.FindMenuEntry(GetParam().menuText);
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override { wintest::CloseWindowOf(entry); }

  WindowSlot& slot() { return *entry->slot; }

  // The user picks the menu entry in the host's main window.
  HWND SelectMenuEntry() { return wintest::SelectMenuEntry(sim, entry, host); }

  POINT TopLeft(HWND window) {
    const RECT rect = wintest::WindowRect(window);
    return {rect.left, rect.top};
  }

  void ExpectAt(HWND window, POINT where) {
    const POINT at = TopLeft(window);
    EXPECT_EQ(at.x, where.x);
    EXPECT_EQ(at.y, where.y);
  }

  Simulator sim;
  HostMainWindow host;
  MenuEntry* entry = nullptr;
};

TEST_P(WindowFrame, OpensOwnedByTheMainWindowAtItsClientOriginAndActive) {
  const HWND window = SelectMenuEntry();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetWindow(window, GW_OWNER), host.handle());
  // The template's 0,0 places the dialog's client area at the owner's.
  POINT client{0, 0};
  ClientToScreen(window, &client);
  const POINT origin = host.ClientOrigin();
  EXPECT_EQ(client.x, origin.x);
  EXPECT_EQ(client.y, origin.y);
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(sim.Focus(), reinterpret_cast<uintptr_t>(window)) << "the host learns the window's own handle";
}

TEST_P(WindowFrame, EscapeClosesAndEachReopeningIsExactlyWhereItWasClosed) {
  HWND window = SelectMenuEntry();
  ASSERT_NE(window, nullptr);
  const POINT start = TopLeft(window);
  const POINT grip = wintest::CaptionPoint(window);
  wintest::DragFromTo(grip, {grip.x + 137, grip.y + 91});
  const POINT moved = TopLeft(window);
  EXPECT_EQ(moved.x, start.x + 137) << "dragged by its caption";
  EXPECT_EQ(moved.y, start.y + 91);

  slot().openFlag = 7;  // the host's own field: Escape leaves it alone
  for (int opening = 0; opening < 3; ++opening) {
    const RECT before = wintest::WindowRect(window);
    SetForegroundWindow(window);
    wintest::PressKey(VK_ESCAPE);
    ASSERT_TRUE(wintest::PumpUntil([&] { return !IsWindow(window); })) << "Escape closes the window";
    EXPECT_EQ(slot().window, 0u);
    EXPECT_EQ(slot().openFlag, 7u);
    EXPECT_EQ(slot().rect.left, before.left);
    EXPECT_EQ(slot().rect.top, before.top);
    EXPECT_EQ(slot().rect.right, before.right);
    EXPECT_EQ(slot().rect.bottom, before.bottom);

    window = SelectMenuEntry();
    ASSERT_NE(window, nullptr);
    ExpectAt(window, moved);
  }
}

TEST_P(WindowFrame, EnterLeavesTheWindowOpen) {
  const HWND window = SelectMenuEntry();
  ASSERT_NE(window, nullptr);
  SetForegroundWindow(window);
  wintest::PressKey(VK_RETURN);
  wintest::Pump(200);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(slot().window, reinterpret_cast<uintptr_t>(window));
}

TEST_P(WindowFrame, AHostLoopThatPassesMessagesThroughIsDialogMessageWorksAlike) {
  const HWND window = SelectMenuEntry();
  ASSERT_NE(window, nullptr);
  SetForegroundWindow(window);
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof keys[0]);
  wintest::PumpThroughDialog(window, 200);
  EXPECT_TRUE(IsWindow(window)) << "Enter, through the hook or the host's loop, changes nothing";
  keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
  SendInput(2, keys, sizeof keys[0]);
  wintest::PumpThroughDialog(window, 300);
  EXPECT_FALSE(IsWindow(window)) << "Escape closes the window";
  EXPECT_EQ(slot().window, 0u);
}

TEST_P(WindowFrame, ActivationByClicksIsReportedToTheHost) {
  const HWND window = SelectMenuEntry();
  ASSERT_NE(window, nullptr);
  // Placed beside the main window first: Wine lets a clicked owner come in
  // front of its owned window, which the platform itself does not.
  const RECT hostRect = wintest::WindowRect(host.handle());
  SetWindowPos(window, nullptr, hostRect.right + 10, hostRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  const POINT origin = host.ClientOrigin();
  wintest::ClickAt({origin.x + 400, origin.y + 400});
  EXPECT_TRUE(wintest::PumpUntil([&] { return sim.Focus() == 0; })) << "another window's activation reports 0";
  EXPECT_EQ(GetActiveWindow(), host.handle());

  // A click on the window's own surface, the bottom left corner of its
  // client area, where neither window has a control.
  RECT client{};
  GetClientRect(window, &client);
  POINT corner{3, client.bottom - 3};
  ClientToScreen(window, &corner);
  wintest::ClickAt(corner);
  EXPECT_TRUE(wintest::PumpUntil([&] { return sim.Focus() == reinterpret_cast<uintptr_t>(window); }));
  EXPECT_EQ(GetActiveWindow(), window);
}

TEST_P(WindowFrame, TheMenuEntryAndTheHostsCloseMarkTheSlotClosed) {
  HWND window = SelectMenuEntry();
  ASSERT_NE(window, nullptr);
  slot().openFlag = 1;
  RECT last = wintest::WindowRect(window);
  slot().close(&slot());
  EXPECT_FALSE(IsWindow(window)) << "closed by the time close returns";
  EXPECT_EQ(slot().window, 0u);
  EXPECT_EQ(slot().openFlag, 0u);
  EXPECT_EQ(slot().rect.left, last.left);
  EXPECT_EQ(slot().rect.bottom, last.bottom);

  window = SelectMenuEntry();
  ASSERT_NE(window, nullptr);
  last = wintest::WindowRect(window);
  sim.SelectMenuEntry(entry);  // the entry again: a toggle
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(slot().window, 0u);
  EXPECT_EQ(slot().rect.top, last.top);
  slot().close(&slot());  // no window: changes nothing
  EXPECT_EQ(slot().rect.top, last.top);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowFrame, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<Plugin>& plugin) { return std::string(plugin.param.file).substr(0, 5); });

class Unloading : public ::testing::TestWithParam<Plugin> {};

// A host may unload a plug-in while its window is open. The window goes
// with the DLL: a window left behind would hand its timer, painting and
// keyboard messages to the unloaded dialog procedure and hook.
TEST_P(Unloading, FreeLibraryWhileTheWindowIsOpenClosesTheWindowFirst) {
  HostMainWindow host;
  Simulator sim;
  sim.Load(GetParam().file);
  sim.ResetAll();
  MenuEntry* entry = sim.FindMenuEntry(GetParam().menuText);
  ASSERT_NE(entry, nullptr);
  const HWND window = wintest::SelectMenuEntry(sim, entry, host);
  ASSERT_NE(window, nullptr);
  wintest::Pump(100);

  // Every load of this process released, as a host's unload does.
  for (HMODULE module = GetModuleHandleA(GetParam().file); module != nullptr;
       module = GetModuleHandleA(GetParam().file)) {
    ASSERT_TRUE(FreeLibrary(module));
  }
  EXPECT_FALSE(IsWindow(window)) << "the window went before its code";
  SetForegroundWindow(host.handle());
  wintest::PressKey(VK_ESCAPE);
  wintest::PressKey(VK_TAB);
  wintest::Pump(1200);  // more than two periods of the LCD's blink timer
  EXPECT_TRUE(IsWindow(host.handle())) << "the host goes on";
}

INSTANTIATE_TEST_SUITE_P(Windows, Unloading, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<Plugin>& plugin) { return std::string(plugin.param.file).substr(0, 5); });

}  // namespace
