// What the Windows window tests share: the host's main window, a message
// loop that never calls IsDialogMessage (a host owes a plug-in's window
// nothing), real mouse and keyboard input through SendInput, and pictures of
// windows read from the screen and written and read back as PNG files.
#pragma once

#include <windows.h>

#include "simulator.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wintest {

// A plain top-level window standing in for the simulator's main window:
// shown and active, so that a plug-in window opened from its menu is owned
// by it.
class HostMainWindow {
 public:
  HostMainWindow();
  ~HostMainWindow();
  HostMainWindow(const HostMainWindow&) = delete;
  HostMainWindow& operator=(const HostMainWindow&) = delete;
  HWND handle() const { return window_; }
  // Origin of the client area in screen coordinates.
  POINT ClientOrigin() const;

 private:
  HWND window_;
};

// The user picks a plug-in's menu entry while the host's main window is
// active; the plug-in window that opened, or null.
HWND SelectMenuEntry(agsi::host::Simulator& sim, MenuEntry* entry, const HostMainWindow& host);
// The host's close of the entry's window, when one is open.
void CloseWindowOf(MenuEntry* entry);

// The host's message loop, for that long: GetMessage-style dispatch only.
void Pump(int milliseconds);
// A host whose loop does pass every message through IsDialogMessage for a
// window of its choice, for that long.
void PumpThroughDialog(HWND dialog, int milliseconds);
// Pumps until the condition holds or the time is up; returns the condition.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 3000);

// A left click at a screen point, as the mouse makes it.
void ClickAt(POINT screen);
// A press of the left button at `from`, a drag to `to`, and the release.
void DragFromTo(POINT from, POINT to);
// A key pressed and released.
void PressKey(WORD virtualKey);

POINT CentreOf(HWND window);
RECT WindowRect(HWND window);
// A point in the middle of a window's caption bar.
POINT CaptionPoint(HWND window);

// The pixels of a window's outer area as drawn, 0x00RRGGBB row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
Picture CaptureWindow(HWND window);
// The part of a picture inside a rectangle given in screen coordinates,
// for a picture of the window whose outer rectangle is `outer`.
bool AnyPixel(const Picture& picture, const RECT& outer, const RECT& area,
              const std::function<bool(uint32_t)>& test);

// PNG through the platform's imaging component.
bool SavePng(const Picture& picture, const std::string& path);
Picture LoadPng(const std::string& path);

}  // namespace wintest
