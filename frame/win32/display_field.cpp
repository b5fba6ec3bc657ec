#include "display_field.h"

#include <algorithm>

#include "display_rows.h"

namespace agsi::win32 {

namespace {

// Room for a display's text; a longer one is drawn as far as this goes.
constexpr int kMostDrawn = 256;
// The byte that stands for the display's blink mark, drawn as a solid cell.
constexpr char kBlinkMarkByte = '\x83';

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

// The field's background and text colours, as the edit itself asks its dialog
// for them (a read-only edit asks as a static control does).
HBRUSH PrepareColours(HWND field, HDC dc) {
  const auto wParam = reinterpret_cast<WPARAM>(dc);
  const auto lParam = reinterpret_cast<LPARAM>(field);
  auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(field), WM_CTLCOLORSTATIC, wParam, lParam));
  if (brush == nullptr) brush = reinterpret_cast<HBRUSH>(DefWindowProcA(field, WM_CTLCOLORSTATIC, wParam, lParam));
  return brush;
}

// One row's characters from the left edge of the text area; each blink mark
// as a solid cell in the text colour, whatever glyph the font has for it.
void DrawRow(HDC dc, const char* row, int length, POINT at, const RECT& area, const TEXTMETRICA& metrics) {
  char shown[kMostDrawn];
  std::copy_n(row, length, shown);
  std::replace(shown, shown + length, kBlinkMarkByte, ' ');
  ExtTextOutA(dc, at.x, at.y, ETO_CLIPPED, &area, shown, static_cast<UINT>(length), nullptr);
  SetDCBrushColor(dc, GetTextColor(dc));
  for (int column = 0; column < length; ++column) {
    if (row[column] != kBlinkMarkByte) continue;
    RECT cell{at.x + column * metrics.tmAveCharWidth, at.y, at.x + (column + 1) * metrics.tmAveCharWidth,
              at.y + metrics.tmHeight};
    IntersectRect(&cell, &cell, &area);
    FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  }
}

// The field drawn by its rows (display_rows.h): the edit's own drawing
// would wrap a text that is one blank longer than its rows hold into one
// row more, and would show the blink mark as the code page's character.
void PaintField(HWND field, HDC dc) {
  RECT client{};
  GetClientRect(field, &client);
  FillRect(dc, &client, PrepareColours(field, dc));
  const int saved = SaveDC(dc);
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  RECT area{};
  CallEdit(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  char text[kMostDrawn];
  const int length = GetWindowTextA(field, text, kMostDrawn);
  if (metrics.tmAveCharWidth > 0 && metrics.tmHeight > 0 && length > 0) {
    const DisplayRows rows((area.right - area.left) / metrics.tmAveCharWidth,
                           (area.bottom - area.top) / metrics.tmHeight);
    int row = 0;
    rows.ForEachRow(text, length, [&](int start, int count) {
      DrawRow(dc, text + start, count, {area.left, area.top + row * metrics.tmHeight}, area, metrics);
      ++row;
    });
  }
  RestoreDC(dc, saved);
}

// Tab, Enter and Escape, which a dialog gives meaning to, as a key or its
// character: the field leaves them to the edit's own handling, which hands
// them on to the dialog.
bool IsDialogKey(UINT message, WPARAM key) {
  if (message == WM_CHAR) return key == '\t' || key == '\r' || key == '\x1b';
  return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE;
}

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
    case WM_PAINT: {
      PAINTSTRUCT paint;
      PaintField(field, BeginPaint(field, &paint));
      EndPaint(field, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintField(field, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the painting fills the background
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
      if (!IsDialogKey(message, wParam)) return 0;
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
