// A fuzz input read as a stream of small numbers: event codes and their
// arguments. Past its end every read gives 0, so any input decodes to a
// finite sequence of events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace agsi::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return pos_ >= size_; }

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t Long() { return static_cast<uint32_t>(Word()) | static_cast<uint32_t>(Word()) << 16; }
  uint64_t Quad() { return static_cast<uint64_t>(Long()) | static_cast<uint64_t>(Long()) << 32; }

  // A text of up to `limit` bytes: a length byte, then the bytes.
  std::string Text(std::size_t limit) {
    const std::size_t length = Byte() % (limit + 1);
    std::string text;
    for (std::size_t i = 0; i < length && !AtEnd(); ++i) text += static_cast<char>(Byte());
    return text;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace agsi::fuzz
