#include "firmware_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "memory_map.h"

namespace agsi::host::program {
namespace {

// A file full of faults says so in a few lines, not in thousands.
constexpr std::size_t kErrorsShown = 10;

std::string Hex6(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%06llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

std::uint64_t ImageSize(const intel_hex::Image& image) {
  std::uint64_t size = 0;
  for (const intel_hex::Chunk& chunk : image.chunks) size += chunk.bytes.size();
  return size;
}

std::variant<intel_hex::Image, FirmwareError> ReadFirmwareText(const std::string& name, std::string_view text) {
  intel_hex::ReadResult result = intel_hex::Read(text);
  std::string message;
  std::size_t shown = 0;
  for (const std::string& error : result.errors) {
    if (shown == kErrorsShown) {
      message += name + ": ... and " + std::to_string(result.errors.size() - shown) + " more errors\n";
      break;
    }
    message += name + ": " + error + "\n";
    ++shown;
  }
  if (result.errors.empty()) {
    // The reader takes 32-bit linear addresses; the chip has 24 address lines.
    for (const intel_hex::Chunk& chunk : result.image.chunks) {
      const std::uint64_t end = static_cast<std::uint64_t>(chunk.address) + chunk.bytes.size();
      if (end > kMemorySize) {
        message += name + ": data at " + Hex6(chunk.address) + " to " + Hex6(end - 1) +
                   " lies beyond the chip's 24-bit address space (up to 0xFFFFFF)\n";
      }
    }
    if (message.empty() && result.image.chunks.empty()) message = name + ": the file holds no data records\n";
  }
  if (!message.empty()) {
    message.pop_back();
    return FirmwareError{message};
  }
  return std::move(result.image);
}

std::variant<intel_hex::Image, FirmwareError> ReadFirmwareFile(const std::string& path) {
  std::error_code noFile;
  if (std::filesystem::is_directory(path, noFile)) return FirmwareError{"the firmware " + path + " is a folder"};
  std::ifstream file(path, std::ios::binary);
  if (!file) return FirmwareError{"cannot read the firmware " + path + ": " + std::strerror(errno)};
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return FirmwareError{"cannot read the firmware " + path + ": " + std::strerror(errno)};
  return ReadFirmwareText(path, text.str());
}

}  // namespace agsi::host::program
