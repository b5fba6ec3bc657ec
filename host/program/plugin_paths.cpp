#include "plugin_paths.h"

#include <filesystem>

#include "module_loader.h"

namespace agsi::host::program {

std::vector<std::string> DefaultPluginPaths() {
  std::vector<std::string> paths;
  const std::filesystem::path folder = agsi::host::CoreLibraryFolder();
  for (const char* file : kDefaultPluginFiles) {
    const std::filesystem::path candidate = folder / file;
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) paths.push_back(candidate.string());
  }
  return paths;
}

std::string ResolvePluginPath(const std::string& argument) {
  if (argument.find('/') != std::string::npos) return argument;
  const std::filesystem::path candidate = std::filesystem::path(agsi::host::CoreLibraryFolder()) / argument;
  std::error_code error;
  return std::filesystem::is_regular_file(candidate, error) ? candidate.string() : argument;
}

}  // namespace agsi::host::program
