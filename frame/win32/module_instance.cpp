#include "module_instance.h"

namespace agsi::win32 {

namespace {
HINSTANCE moduleInstance = nullptr;
}  // namespace

HINSTANCE ModuleInstance() { return moduleInstance; }

}  // namespace agsi::win32

// Keeps the DLL's instance handle and does nothing else: no plug-in work
// runs before the host's first call of AgsiEntry.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) agsi::win32::moduleInstance = instance;
  return TRUE;
}
