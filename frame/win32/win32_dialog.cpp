#include "win32_dialog.h"

#include <utility>

#include "dialog_init_data.h"
#include "dialog_keys.h"
#include "display_field.h"
#include "module_instance.h"

namespace agsi::win32 {

namespace {

// The message being handled, on the stack of its dispatch; a message sent
// while another is handled links to the outer one. Kept outside the dialog
// object, which a message (WM_NCDESTROY) may delete while dispatches are
// still on the stack. A library has one window at a time.
struct Handling {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool defaultRun;
  Handling* outer;
};
Handling* currentDispatch = nullptr;

// The library's open window, from WM_INITDIALOG to WM_NCDESTROY.
HWND openWindow = nullptr;

// The template's display fields get their behaviour before the window's
// own start fills them.
void PrepareDisplayFields(int templateId, HWND window) {
  const DialogTemplate* found = FindDialogTemplate(templateId);
  if (found == nullptr) return;
  for (const ControlTemplate& control : found->controls) {
    if (IsDisplayField(control)) MakeDisplayField(GetDlgItem(window, control.number));
  }
}

}  // namespace

Win32Dialog::Win32Dialog(int templateId, DialogEvents& events) : templateId_(templateId), events_(&events) {}

HWND Win32Dialog::Create(HWND owner, bool& started) {
  started = false;
  started_ = &started;
  return CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(templateId_), owner, &Win32Dialog::DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Win32Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lParam);
  auto* self = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
  // Messages before WM_INITDIALOG, and the dialog manager's own handling
  // asked for by RunDefaultHandling, get the default treatment.
  if (self == nullptr || (self->inDefault_ && message == currentDispatch->message)) return FALSE;
  return self->Dispatch(window, message, wParam, lParam);
}

INT_PTR Win32Dialog::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Handling current{message, wParam, lParam, false, currentDispatch};
  currentDispatch = &current;
  if (message == WM_INITDIALOG) {
    window_ = window;
    openWindow = window;
    *std::exchange(started_, nullptr) = true;
    AttachDialogKeys(window);
    PrepareDisplayFields(templateId_, window);
  }
  // The window and this object may be gone after this; only the stack and
  // module storage are used from here on.
  const bool handled = Deliver(message, wParam);
  currentDispatch = current.outer;
  if (message == WM_INITDIALOG) return TRUE;  // the dialog manager sets the first focus
  return handled || current.defaultRun ? TRUE : FALSE;
}

bool Win32Dialog::Deliver(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG:
      events_->OnStart(*this);
      return true;
    case WM_ACTIVATE:
      events_->OnActivate(LOWORD(wParam));
      return true;
    case WM_CLOSE:
      events_->OnCloseRequest();
      return true;
    case WM_COMMAND:
      DeliverCommand(LOWORD(wParam), HIWORD(wParam));
      return true;
    case WM_TIMER:
      events_->OnTick(static_cast<uint32_t>(wParam));
      return true;
    case WM_NCDESTROY:
      OnWindowGone();
      return false;
    default:
      return false;
  }
}

void Win32Dialog::DeliverCommand(int control, int notification) {
  if (control == IDOK) {
    events_->OnOk();
  } else if (control == IDCANCEL) {
    events_->OnCancel();
  } else if (notification == BN_CLICKED) {
    events_->OnCommand(control, ControlEvent::kClicked);
  } else if (notification == CBN_SELCHANGE) {
    events_->OnCommand(control, ControlEvent::kSelectionChanged);
  }
}

// WM_NCDESTROY: the window's last message. The window object goes, and with
// it this object.
void Win32Dialog::OnWindowGone() {
  DetachDialogKeys(window_);
  if (openWindow == window_) openWindow = nullptr;
  SetWindowLongPtrA(window_, DWLP_USER, 0);
  DialogEvents* events = events_;
  delete this;
  events->OnDestroyed();
}

NativeWindow Win32Dialog::Handle() const { return reinterpret_cast<NativeWindow>(window_); }

// The default handling of the message being handled: for the dialog's
// initialisation, the template's init data (the dialog manager itself does
// nothing more); for any other message, the dialog manager's own handling,
// run now, before the window's handler goes on.
void Win32Dialog::RunDefaultHandling() {
  Handling* current = currentDispatch;
  if (current == nullptr || current->defaultRun) return;
  current->defaultRun = true;
  if (current->message == WM_INITDIALOG) {
    LoadDialogInitData(ModuleInstance(), templateId_, window_);
    return;
  }
  inDefault_ = true;
  DefDlgProcA(window_, current->message, current->wParam, current->lParam);
  inDefault_ = false;
}

void Win32Dialog::MoveTo(int32_t left, int32_t top) {
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

SlotRect Win32Dialog::OuterRect() const {
  RECT outer{};
  GetWindowRect(window_, &outer);
  return {outer.left, outer.top, outer.right, outer.bottom};
}

void Win32Dialog::SendCloseRequest() { SendMessageA(window_, WM_CLOSE, 0, 0); }

void Win32Dialog::Destroy() { DestroyWindow(window_); }

void Win32Dialog::SetTimer(uint32_t number, uint32_t milliseconds) { ::SetTimer(window_, number, milliseconds, nullptr); }

void Win32Dialog::KillTimer(uint32_t number) { ::KillTimer(window_, number); }

std::size_t Win32Dialog::ControlText(int control, char* buffer, std::size_t capacity) const {
  if (capacity == 0) return 0;
  buffer[0] = '\0';
  const int length = GetDlgItemTextA(window_, control, buffer, static_cast<int>(capacity));
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

void Win32Dialog::SetControlText(int control, const char* text) { SetDlgItemTextA(window_, control, text); }

void Win32Dialog::ShowControl(int control, bool shown) {
  ShowWindow(GetDlgItem(window_, control), shown ? SW_SHOW : SW_HIDE);
}

uint32_t Win32Dialog::CheckState(int control) const {
  return IsDlgButtonChecked(window_, control) == BST_CHECKED ? kChecked : kUnchecked;
}

void Win32Dialog::SetCheckState(int control, uint32_t state) {
  CheckDlgButton(window_, control, state == kChecked ? BST_CHECKED : BST_UNCHECKED);
}

void Win32Dialog::SelectItem(int control, int index) {
  SendDlgItemMessageA(window_, control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Win32Dialog::SelectedItem(int control) const {
  return static_cast<int>(SendDlgItemMessageA(window_, control, CB_GETCURSEL, 0, 0));
}

void CloseOpenWindow() {
  if (openWindow == nullptr) return;
  // As the close box does it: the frame saves the place and marks the slot
  // closed. A window of another thread cannot be closed from here.
  if (GetWindowThreadProcessId(openWindow, nullptr) != GetCurrentThreadId()) return;
  SendMessageA(openWindow, WM_CLOSE, 0, 0);
  if (openWindow != nullptr) DestroyWindow(openWindow);
}

}  // namespace agsi::win32

namespace agsi {

// With no parent named, the new window is owned by the thread's active
// window, as the host's menu command leaves it: the host's main window.
PlatformDialog* CreateModelessDialog(int templateId, DialogEvents& events) {
  auto* dialog = new win32::Win32Dialog(templateId, events);
  bool started = false;
  if (dialog->Create(GetActiveWindow(), started) != nullptr) return dialog;
  // No template or no window. Once the window's events had begun, the
  // object went with the window; before that it is ours to delete.
  if (!started) delete dialog;
  return nullptr;
}

}  // namespace agsi
