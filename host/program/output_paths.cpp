#include "output_paths.h"

#include <filesystem>

namespace agsi::host::program {

std::optional<std::string> InputNamedBy(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    std::error_code error;
    if (std::filesystem::equivalent(output, input, error) && !error) return input;
  }
  return std::nullopt;
}

}  // namespace agsi::host::program
