#include "dialog_keys.h"

namespace agsi::win32 {

namespace {

HHOOK hook = nullptr;
HWND keyDialog = nullptr;

bool ForKeyDialog(const MSG& message) {
  if (keyDialog == nullptr || message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  return message.hwnd == keyDialog || IsChild(keyDialog, message.hwnd) != FALSE;
}

LRESULT CALLBACK OnMessageTaken(int code, WPARAM removal, LPARAM argument) {
  if (code == HC_ACTION && removal == PM_REMOVE) {
    MSG& message = *reinterpret_cast<MSG*>(argument);
    if (ForKeyDialog(message) && IsDialogMessageA(keyDialog, &message) != FALSE) {
      message.message = WM_NULL;
      message.wParam = 0;
      message.lParam = 0;
    }
  }
  return CallNextHookEx(hook, code, removal, argument);
}

}  // namespace

void AttachDialogKeys(HWND dialog) {
  keyDialog = dialog;
  if (hook == nullptr) hook = SetWindowsHookExA(WH_GETMESSAGE, OnMessageTaken, nullptr, GetCurrentThreadId());
}

void DetachDialogKeys(HWND dialog) {
  if (dialog != keyDialog) return;
  keyDialog = nullptr;
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  hook = nullptr;
}

}  // namespace agsi::win32
