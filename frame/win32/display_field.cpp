#include "display_field.h"

namespace agsi::win32 {

namespace {

// Every position is a place to wrap: a row ends where its width is full.
int CALLBACK BreakAnywhere(LPSTR, int current, int length, int action) {
  switch (action) {
    case WB_ISDELIMITER:
      return FALSE;
    case WB_RIGHT:
      return current < length ? current : length;
    default:  // WB_LEFT
      return current;
  }
}

WNDPROC EditProcOf(HWND field) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(field, GWLP_USERDATA)); }

LRESULT CallEdit(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(EditProcOf(field), field, message, wParam, lParam);
}

// No selection, the caret position at the start, and the first row at the top.
void ShowFromTheStart(HWND field) {
  CallEdit(field, EM_SETSEL, 0, 0);
  const LRESULT firstVisible = CallEdit(field, EM_GETFIRSTVISIBLELINE, 0, 0);
  if (firstVisible > 0) CallEdit(field, EM_LINESCROLL, 0, -firstVisible);
}

// The keys a dialog gives meaning to; the field leaves them to the edit's
// own handling, which hands them on to the dialog.
bool IsDialogKey(WPARAM key) { return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE; }

LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Not DLGC_HASSETSEL: the dialog manager selects nothing on a Tab.
      return CallEdit(field, message, wParam, lParam) & ~static_cast<LRESULT>(DLGC_HASSETSEL);
    case EM_SETSEL:
      ShowFromTheStart(field);
      return 0;
    case WM_SETFOCUS: {
      const LRESULT result = CallEdit(field, message, wParam, lParam);
      DestroyCaret();  // the edit's own; it made it for the focus just now
      ShowFromTheStart(field);
      return result;
    }
    case WM_SETTEXT: {
      const LRESULT result = CallEdit(field, message, wParam, lParam);
      ShowFromTheStart(field);
      return result;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A click focuses the field, and selects nothing.
      SetFocus(field);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
      // Moving or selecting in the text has no place in a display.
      if (message == WM_KEYDOWN ? !IsDialogKey(wParam) : wParam != '\t' && wParam != '\r' && wParam != 27) return 0;
      break;
    default:
      break;
  }
  return CallEdit(field, message, wParam, lParam);
}

}  // namespace

void MakeDisplayField(HWND edit) {
  if (edit == nullptr || GetWindowLongPtrA(edit, GWLP_USERDATA) != 0) return;
  SendMessageA(edit, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&BreakAnywhere));
  const LONG_PTR editProc = GetWindowLongPtrA(edit, GWLP_WNDPROC);
  SetWindowLongPtrA(edit, GWLP_USERDATA, editProc);
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldProc));
  ShowFromTheStart(edit);
}

}  // namespace agsi::win32
