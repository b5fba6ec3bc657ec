#include "report_json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace agsi::host::program {
namespace {

void AppendNumbers(std::string& out, const std::vector<std::pair<std::string, std::uint32_t>>& fields) {
  out += '{';
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (!first) out += ", ";
    first = false;
    out += JsonString(name) + ": " + std::to_string(value);
  }
  out += '}';
}

}  // namespace

std::string JsonString(std::string_view latin1) {
  std::string out = "\"";
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
      out += escape;
    } else if (byte >= 0x80) {
      // Latin-1 to UTF-8: two bytes.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string FormatReportJson(const RunSummary& summary) {
  std::string out = "{\n  \"stop\": {\"reason\": " + JsonString(summary.stopReason);
  out += ", \"address\": ";
  out += summary.stopAddress ? std::to_string(*summary.stopAddress) : "null";
  out += ", \"message\": " + JsonString(summary.stopMessage) + "},\n";
  out += "  \"cycles\": " + std::to_string(summary.cycles) + ",\n";
  if (summary.instructions) out += "  \"instructions\": " + std::to_string(*summary.instructions) + ",\n";
  if (!summary.cpu.empty()) {
    out += "  \"cpu\": ";
    AppendNumbers(out, summary.cpu);
    out += ",\n";
  }
  out += "  \"vtr\": ";
  AppendNumbers(out, summary.vtrs);
  out += ",\n  \"lcd\": [";
  for (std::size_t i = 0; i < summary.lcdRows.size(); ++i) {
    if (i > 0) out += ", ";
    out += JsonString(summary.lcdRows[i]);
  }
  out += "],\n  \"console\": " + JsonString(summary.console) + "\n}\n";
  return out;
}

bool WriteReportJson(const std::string& path, const RunSummary& summary, std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    error = "cannot write the JSON report " + path + ": " + std::strerror(errno);
    return false;
  }
  file << FormatReportJson(summary);
  file.close();
  if (!file) {
    error = "cannot write the JSON report " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace agsi::host::program
