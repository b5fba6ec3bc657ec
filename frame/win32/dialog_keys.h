// The dialog keyboard of a modeless window whose host does not ask for it.
//
// Enter, Escape, Tab and the arrow keys reach a dialog as its OK and cancel
// commands and as focus moves only when the thread's message loop passes
// each message through IsDialogMessage for that dialog. A host's loop owes a
// plug-in's window nothing, so while the window exists a message hook of the
// thread does it: every keyboard message for the window or one of its
// controls, taken from the queue, goes through IsDialogMessage first, and
// when the dialog took it the message is turned into WM_NULL, so that a
// host whose loop does call IsDialogMessage sees nothing twice.
#pragma once

#include <windows.h>

namespace agsi::win32 {

// From the dialog's creation until its destruction; one dialog at a time.
void AttachDialogKeys(HWND dialog);
void DetachDialogKeys(HWND dialog);

}  // namespace agsi::win32
