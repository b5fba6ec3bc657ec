#include <dlfcn.h>

#include <filesystem>

#include "module_loader.h"

namespace agsi::host {

namespace {

constexpr const char* kHostModuleFile = "libagsihost.so";

// The folder of this library, where the host module and the plug-ins lie.
std::filesystem::path OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

uintptr_t OpenModule(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = dlerror();
  return reinterpret_cast<uintptr_t>(handle);
}

void* FindExport(uintptr_t module, const char* name) { return dlsym(reinterpret_cast<void*>(module), name); }

uintptr_t OpenDefaultHostModule(std::string& error) {
  return OpenModule((OwnFolder() / kHostModuleFile).string(), error);
}

}  // namespace agsi::host
