// The platform's part of loading plug-ins: opening a module, finding one of
// its exports by name, and the module that exports the host services. One
// implementation per platform: dlopen on Linux, LoadLibrary on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "core_api.h"

namespace agsi::host {

#if !defined(_WIN32)
// The folder of the host core library, where the host module and our
// plug-ins lie (the build's lib/ or the install's lib/).
AGSI_CORE_API std::string CoreLibraryFolder();
#endif

// A loaded module's handle (dlopen handle, HMODULE), or 0 with `error` set.
uintptr_t OpenModule(const std::string& path, std::string& error);

// The address of an exported function, or null.
void* FindExport(uintptr_t module, const char* name);

// The module whose Agsi* exports the plug-ins bind when no other is named:
// on Linux our libagsihost.so beside the core library; on Windows the host
// program itself, which exports the services as the original host does.
uintptr_t OpenDefaultHostModule(std::string& error);

}  // namespace agsi::host
