// The initialisation data of a dialog template (a DLGINIT resource of the
// same number): strings for its combo boxes, which the dialog class library
// of the platform loads as part of a dialog's default initialisation. Plain
// Win32 dialogs do not, so the platform layer does it here.
#pragma once

#include <windows.h>

namespace agsi::win32 {

// Adds every string of the template's init data to its control; nothing when
// the template has none.
void LoadDialogInitData(HINSTANCE module, int templateId, HWND dialog);

}  // namespace agsi::win32
