#include <windows.h>

#include "module_loader.h"

namespace agsi::host {

namespace {

std::string LastErrorText() {
  const DWORD code = GetLastError();
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

}  // namespace

uintptr_t OpenModule(const std::string& path, std::string& error) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) error = LastErrorText();
  return reinterpret_cast<uintptr_t>(module);
}

void* FindExport(uintptr_t module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

// The original host exports its services from its own program file, and a
// plug-in finds them there through word 0 of the init block.
uintptr_t OpenDefaultHostModule(std::string&) { return reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)); }

}  // namespace agsi::host
