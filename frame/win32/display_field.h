// A display field: a read-only multi-line edit without horizontal scrolling
// (the LCD window's field) showing a character display's rows. It wraps
// after as many characters as a row holds, whatever they are, never at
// blanks (display_rows.h); it shows its first row from the first character
// at all times; it draws neither a selection nor a text caret, which would
// read as a second cursor of the display; and it draws the display's blink
// mark (byte 0x83) as a solid cell. It may still take the focus, and Tab
// still reaches it. The control's text stays exactly the text it was given.
#pragma once

#include <windows.h>

#include "dialog_template.h"

namespace agsi::win32 {

// Whether a template control is shown as a display field.
constexpr bool IsDisplayField(const ControlTemplate& control) {
  constexpr uint32_t kFieldStyle = style::kMultiLine | style::kReadOnly;
  return control.kind == ControlKind::kEdit && (control.style & kFieldStyle) == kFieldStyle &&
         (control.style & style::kAutoHScroll) == 0;
}

// Makes the dialog's edit control a display field, for the rest of its life.
void MakeDisplayField(HWND edit);

}  // namespace agsi::win32
