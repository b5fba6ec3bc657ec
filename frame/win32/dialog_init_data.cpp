#include "dialog_init_data.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "win32_styles.h"

namespace agsi::win32 {

namespace {

// One entry: control number (16 bits), message (16 bits), byte count (32
// bits), then the bytes; a zero control number ends the list.
constexpr std::size_t kEntryHeader = 8;

}  // namespace

void LoadDialogInitData(HINSTANCE module, int templateId, HWND dialog) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(templateId), MAKEINTRESOURCEA(kInitDataResourceType));
  if (found == nullptr) return;
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
  const std::size_t size = SizeofResource(module, found);
  if (data == nullptr) return;
  std::size_t at = 0;
  while (at + sizeof(uint16_t) <= size) {
    uint16_t control = 0;
    std::memcpy(&control, data + at, sizeof control);
    if (control == 0 || at + kEntryHeader > size) return;
    uint16_t message = 0;
    uint32_t length = 0;
    std::memcpy(&message, data + at + 2, sizeof message);
    std::memcpy(&length, data + at + 4, sizeof length);
    at += kEntryHeader;
    if (length > size - at) return;  // a damaged resource: take nothing more
    if (message == kInitDataAddString) {
      const std::string text(reinterpret_cast<const char*>(data + at), strnlen(reinterpret_cast<const char*>(data + at), length));
      SendDlgItemMessageA(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    at += length;
  }
}

}  // namespace agsi::win32
