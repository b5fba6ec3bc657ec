#include "intel_hex.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace agsi::intel_hex {
namespace {

constexpr std::uint8_t kData = 0x00;
constexpr std::uint8_t kEndOfFile = 0x01;
constexpr std::uint8_t kExtendedSegmentAddress = 0x02;
constexpr std::uint8_t kStartSegmentAddress = 0x03;
constexpr std::uint8_t kExtendedLinearAddress = 0x04;
constexpr std::uint8_t kStartLinearAddress = 0x05;
constexpr std::size_t kMaxRecordBytes = 255;

void AppendRecord(std::string& out, std::uint8_t type, std::uint16_t offset, const std::uint8_t* data,
                  std::size_t count) {
  char field[8];
  unsigned sum = static_cast<unsigned>(count) + (offset >> 8) + (offset & 0xFFu) + type;
  std::snprintf(field, sizeof field, ":%02X", static_cast<unsigned>(count));
  out += field;
  std::snprintf(field, sizeof field, "%04X%02X", static_cast<unsigned>(offset), static_cast<unsigned>(type));
  out += field;
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(field, sizeof field, "%02X", static_cast<unsigned>(data[i]));
    out += field;
    sum += data[i];
  }
  std::snprintf(field, sizeof field, "%02X\n", (0x100u - (sum & 0xFFu)) & 0xFFu);
  out += field;
}

void AppendUpperAddress(std::string& out, std::uint16_t upper) {
  const std::uint8_t data[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
  AppendRecord(out, kExtendedLinearAddress, 0, data, 2);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string AtLine(std::size_t line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(value));
  return text;
}

// A data record's bytes at their linear address, with the line that gave them.
struct Placed {
  std::uint32_t address;
  std::vector<std::uint8_t> bytes;
  std::size_t line;
};

// Decodes the hex digits after the colon; an empty result with `error` set
// when the line is malformed.
std::vector<std::uint8_t> DecodeRecord(std::string_view body, std::string& error) {
  std::vector<std::uint8_t> raw;
  if (body.size() % 2 != 0) {
    error = "odd number of hex digits";
    return {};
  }
  raw.reserve(body.size() / 2);
  for (std::size_t i = 0; i < body.size(); i += 2) {
    const int high = HexDigit(body[i]);
    const int low = HexDigit(body[i + 1]);
    if (high < 0 || low < 0) {
      error = "not a hex digit in the record";
      return {};
    }
    raw.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  if (raw.size() < 5) {
    error = "record too short";
    return {};
  }
  if (raw.size() != static_cast<std::size_t>(raw[0]) + 5) {
    error = "byte count " + std::to_string(raw[0]) + " does not match the record's length";
    return {};
  }
  unsigned sum = 0;
  for (std::uint8_t byte : raw) sum += byte;
  if ((sum & 0xFFu) != 0) {
    char text[64];
    unsigned partial = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); ++i) partial += raw[i];
    std::snprintf(text, sizeof text, "bad checksum %02X (the record's bytes give %02X)",
                  static_cast<unsigned>(raw.back()), (0x100u - (partial & 0xFFu)) & 0xFFu);
    error = text;
    return {};
  }
  return raw;
}

}  // namespace

std::optional<std::uint8_t> Image::ByteAt(std::uint32_t address) const {
  auto after = std::upper_bound(chunks.begin(), chunks.end(), address,
                                [](std::uint32_t a, const Chunk& chunk) { return a < chunk.address; });
  if (after == chunks.begin()) return std::nullopt;
  const Chunk& chunk = *std::prev(after);
  if (address - chunk.address < chunk.bytes.size()) return chunk.bytes[address - chunk.address];
  return std::nullopt;
}

Image JoinPieces(std::vector<Chunk> pieces) {
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Chunk& a, const Chunk& b) { return a.address < b.address; });
  Image image;
  for (Chunk& piece : pieces) {
    if (piece.bytes.empty()) continue;
    if (!image.chunks.empty()) {
      Chunk& last = image.chunks.back();
      if (last.address + last.bytes.size() == piece.address) {
        last.bytes.insert(last.bytes.end(), piece.bytes.begin(), piece.bytes.end());
        continue;
      }
    }
    image.chunks.push_back(std::move(piece));
  }
  return image;
}

std::string Write(const Image& image, std::size_t bytesPerRecord) {
  bytesPerRecord = std::clamp<std::size_t>(bytesPerRecord, 1, kMaxRecordBytes);
  std::string out;
  std::uint32_t upper = 0;  // the reader's extended linear address starts at 0
  for (const Chunk& chunk : image.chunks) {
    std::size_t done = 0;
    while (done < chunk.bytes.size()) {
      const std::uint32_t address = chunk.address + static_cast<std::uint32_t>(done);
      if ((address >> 16) != upper) {
        upper = address >> 16;
        AppendUpperAddress(out, static_cast<std::uint16_t>(upper));
      }
      // A record never crosses a 64 KB boundary: its 16-bit offset would wrap.
      const std::size_t toBoundary = 0x10000u - (address & 0xFFFFu);
      const std::size_t count = std::min({bytesPerRecord, chunk.bytes.size() - done, toBoundary});
      AppendRecord(out, kData, static_cast<std::uint16_t>(address & 0xFFFFu), chunk.bytes.data() + done, count);
      done += count;
    }
  }
  if (image.startAddress) {
    const std::uint32_t start = *image.startAddress;
    const std::uint8_t data[4] = {static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
                                  static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
    AppendRecord(out, kStartLinearAddress, 0, data, 4);
  }
  AppendRecord(out, kEndOfFile, 0, nullptr, 0);
  return out;
}

ReadResult Read(std::string_view text) {
  ReadResult result;
  std::vector<Placed> placed;
  std::uint32_t base = 0;
  bool ended = false;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (ended) {
      result.errors.push_back(AtLine(lineNumber, "record after the end-of-file record"));
      break;
    }
    if (line.front() != ':') {
      result.errors.push_back(AtLine(lineNumber, "a record must start with ':'"));
      continue;
    }
    std::string error;
    const std::vector<std::uint8_t> raw = DecodeRecord(line.substr(1), error);
    if (raw.empty()) {
      result.errors.push_back(AtLine(lineNumber, error));
      continue;
    }
    const std::size_t count = raw[0];
    const std::uint32_t offset = static_cast<std::uint32_t>(raw[1] << 8 | raw[2]);
    const std::uint8_t type = raw[3];
    const std::uint8_t* data = raw.data() + 4;
    auto needLength = [&](std::size_t want) {
      if (count == want) return true;
      result.errors.push_back(AtLine(lineNumber, "record type 0" + std::to_string(type) + " needs " +
                                                     std::to_string(want) + " data bytes, not " + std::to_string(count)));
      return false;
    };
    switch (type) {
      case kData:
        if (count > 0) placed.push_back({base + offset, std::vector<std::uint8_t>(data, data + count), lineNumber});
        break;
      case kEndOfFile:
        if (needLength(0)) ended = true;
        break;
      case kExtendedSegmentAddress:
        if (needLength(2)) base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 4;
        break;
      case kExtendedLinearAddress:
        if (needLength(2)) base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 16;
        break;
      case kStartSegmentAddress:
        if (needLength(4))
          result.image.startAddress = (static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 4) +
                                      static_cast<std::uint32_t>(data[2] << 8 | data[3]);
        break;
      case kStartLinearAddress:
        if (needLength(4))
          result.image.startAddress = static_cast<std::uint32_t>(data[0]) << 24 |
                                      static_cast<std::uint32_t>(data[1]) << 16 |
                                      static_cast<std::uint32_t>(data[2]) << 8 | data[3];
        break;
      default:
        result.errors.push_back(AtLine(lineNumber, "unknown record type " + std::to_string(type)));
        break;
    }
  }
  if (!ended && result.errors.empty()) result.errors.push_back(AtLine(lineNumber, "no end-of-file record"));

  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.address < b.address; });
  std::vector<Chunk> pieces;
  std::uint64_t coveredEnd = 0;
  std::size_t coveredLine = 0;
  for (Placed& record : placed) {
    if (record.address < coveredEnd) {
      result.errors.push_back(AtLine(record.line, "data at " + Hex(record.address) + " overlaps the data of line " +
                                                      std::to_string(coveredLine)));
      continue;
    }
    coveredEnd = static_cast<std::uint64_t>(record.address) + record.bytes.size();
    coveredLine = record.line;
    pieces.push_back({record.address, std::move(record.bytes)});
  }
  result.image = Image{JoinPieces(std::move(pieces)).chunks, result.image.startAddress};
  return result;
}

}  // namespace agsi::intel_hex
