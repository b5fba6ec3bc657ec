// The platform operations on plain Win32: a modeless dialog created from a
// template among the plug-in DLL's own resources, owned by the calling
// thread's active window. Its dialog procedure hands the window's messages
// to the window object as DialogEvents; the object of this class lives from
// the dialog's creation until WM_NCDESTROY, the last message of its window.
#pragma once

#include <windows.h>

#include "platform.h"

namespace agsi::win32 {

class Win32Dialog final : public PlatformDialog {
 public:
  Win32Dialog(int templateId, DialogEvents& events);

  // CreateDialogParam from the module's template; null when it failed.
  // `started` tells whether the window's events began (WM_INITDIALOG), after
  // which this object belongs to the window and goes with it.
  HWND Create(HWND owner, bool& started);

  NativeWindow Handle() const override;
  void RunDefaultHandling() override;
  void MoveTo(int32_t left, int32_t top) override;
  SlotRect OuterRect() const override;
  void SendCloseRequest() override;
  void Destroy() override;
  void SetTimer(uint32_t number, uint32_t milliseconds) override;
  void KillTimer(uint32_t number) override;
  std::size_t ControlText(int control, char* buffer, std::size_t capacity) const override;
  void SetControlText(int control, const char* text) override;
  void ShowControl(int control, bool shown) override;
  uint32_t CheckState(int control) const override;
  void SetCheckState(int control, uint32_t state) override;
  void SelectItem(int control, int index) override;
  int SelectedItem(int control) const override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // True when the message was handled here.
  bool Deliver(UINT message, WPARAM wParam);
  void DeliverCommand(int control, int notification);
  void OnWindowGone();

  const int templateId_;
  DialogEvents* events_;
  HWND window_ = nullptr;
  bool inDefault_ = false;
  bool* started_ = nullptr;
};

// Closes the library's open window, if any, before the DLL is unloaded: its
// dialog procedure and timers must not outlive the module's code.
void CloseOpenWindow();

}  // namespace agsi::win32
