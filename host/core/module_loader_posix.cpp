#include <dlfcn.h>

#include <filesystem>

#include "module_loader.h"

namespace agsi::host {

namespace {

constexpr const char* kHostModuleFile = "libagsihost.so";

}  // namespace

std::string CoreLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CoreLibraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

uintptr_t OpenModule(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = dlerror();
  return reinterpret_cast<uintptr_t>(handle);
}

void* FindExport(uintptr_t module, const char* name) { return dlsym(reinterpret_cast<void*>(module), name); }

uintptr_t OpenDefaultHostModule(std::string& error) {
  return OpenModule((std::filesystem::path(CoreLibraryFolder()) / kHostModuleFile).string(), error);
}

}  // namespace agsi::host
