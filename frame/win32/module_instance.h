// The plug-in DLL's own module handle, where its dialog templates and
// bitmaps lie among the resources.
#pragma once

#include <windows.h>

namespace agsi::win32 {

HINSTANCE ModuleInstance();

}  // namespace agsi::win32
