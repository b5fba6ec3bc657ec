#include "module_instance.h"

#include "win32_dialog.h"

namespace agsi::win32 {

namespace {
HINSTANCE moduleInstance = nullptr;
}  // namespace

HINSTANCE ModuleInstance() { return moduleInstance; }

}  // namespace agsi::win32

// Keeps the DLL's instance handle: no plug-in work runs before the host's
// first call of AgsiEntry. When the host unloads the DLL (FreeLibrary: no
// reserved pointer) while a plug-in window is open, the window is closed
// first, so that no message reaches its unloaded dialog procedure. At the
// process's end (a reserved pointer) the windows go with the process.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) agsi::win32::moduleInstance = instance;
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) agsi::win32::CloseOpenWindow();
  return TRUE;
}
