// A DLL's dialog, init data and bitmap resources, read back from the built
// DLL, against the template data that the resource script was written from
// and that the Linux windows are built from: the two cannot drift apart.
// Built once per DLL, with RESOURCE_DLL naming it and its template source.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "win32_styles.h"

namespace {

using agsi::ControlKind;
using agsi::ControlTemplate;
using agsi::DialogTemplate;

// Reads a compiled dialog template (DLGTEMPLATE, not the extended form).
class TemplateReader {
 public:
  // The start is kept so that alignment is counted from the beginning of the resource.
  explicit TemplateReader(const uint8_t* data) : at_(data), start_(data) {}
  uint16_t Word() {
    uint16_t value = 0;
    // memcpy allows reads at any alignment and reads the little-endian word as stored.
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  uint32_t Dword() {
    const uint32_t low = Word();
    // Low word first: the bytes 01 00 02 00 give 0x00020001.
    return low | static_cast<uint32_t>(Word()) << 16;
  }
  // Coordinates are signed words, so 0xFFFF reads as -1.
  int16_t Short() { return static_cast<int16_t>(Word()); }
  std::wstring String() {
    std::wstring text;
    // Reads UTF-16 units up to the terminating zero, which is consumed but not kept.
    for (uint16_t c = Word(); c != 0; c = Word()) text += static_cast<wchar_t>(c);
    return text;
  }
  // A name or an ordinal: 0xFFFF then the number, or a string.
  std::wstring NameOrOrdinal(uint16_t& ordinal) {
    ordinal = 0;
    uint16_t first = 0;
    // Peeks at the first word without moving. An empty name, a single 0 word, also returns "" with
    // ordinal 0, so callers tell the cases apart by the ordinal.
    std::memcpy(&first, at_, sizeof first);
    if (first == 0xFFFF) {
      Word();
      ordinal = Word();
      return {};
    }
    return String();
  }
  void AlignToDword() {
    while ((at_ - start_) % 4 != 0) ++at_;
  }
  void Skip(std::size_t bytes) { at_ += bytes; }
  // Copies exactly count raw bytes, embedded zeros included.
  std::string Bytes(std::size_t count) {
    std::string bytes(reinterpret_cast<const char*>(at_), count);
    at_ += count;
    return bytes;
  }

 private:
  const uint8_t* at_;
  const uint8_t* start_;
};

std::wstring Utf16(const char* utf8) {
  wchar_t text[256] = {};
  // Converts into a fixed 256-unit buffer, terminator included, so only texts that fit there
  // convert in full.
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, 256);
  return text;
}

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded as a data file: resources can be found and read without running the DLL's code.
    module = LoadLibraryExA(RESOURCE_DLL, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // Each build covers one DLL, whose template library holds exactly one dialog.
    ASSERT_EQ(agsi::LibraryDialogTemplates().size(), 1u) << "one window per plug-in";
    dialog = agsi::LibraryDialogTemplates().front();
  }
  // Returns null when the resource is missing; size is only set when it is found.
  const uint8_t* Resource(LPCSTR type, int number, std::size_t& size) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(number), type);
    if (found == nullptr) return nullptr;
    size = SizeofResource(module, found);
    return static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  }

  HMODULE module = nullptr;
  const DialogTemplate* dialog = nullptr;
};

TEST_F(Resources, DialogIsTheTemplateControlByControl) {
  std::size_t size = 0;
  const uint8_t* data = Resource(RT_DIALOG, dialog->number, size);
  ASSERT_NE(data, nullptr) << "DIALOG " << dialog->number;
  TemplateReader reader(data);
  // DLGTEMPLATE order: style, extended style, item count, x, y, cx, cy, then menu, class and
  // caption. The font fields are read unconditionally, which relies on DialogStyle including
  // DS_SETFONT.
  EXPECT_EQ(reader.Dword(), agsi::win32::DialogStyle());
  reader.Dword();  // extended style
  const uint16_t count = reader.Word();
  EXPECT_EQ(reader.Short(), dialog->x);
  EXPECT_EQ(reader.Short(), dialog->y);
  EXPECT_EQ(reader.Short(), dialog->width);
  EXPECT_EQ(reader.Short(), dialog->height);
  uint16_t ordinal = 0;
  // Both entries must be the empty name; the ordinal read into `ordinal` is not checked.
  EXPECT_EQ(reader.NameOrOrdinal(ordinal), L"") << "no menu";
  EXPECT_EQ(reader.NameOrOrdinal(ordinal), L"") << "the dialog class";
  EXPECT_EQ(reader.String(), Utf16(dialog->caption));
  EXPECT_EQ(reader.Word(), dialog->fontPoints);
  EXPECT_EQ(reader.String(), Utf16(dialog->fontName));

  // The count is read before the header fields but checked here, after the caption and the font
  // have been read past.
  ASSERT_EQ(count, dialog->controls.size());
  for (const ControlTemplate& control : dialog->controls) {
    SCOPED_TRACE("control " + std::to_string(control.number) + " at " + std::to_string(control.x) + "," +
                 std::to_string(control.y));
    // Every DLGITEMTEMPLATE starts on a DWORD boundary, counted from the start of the resource.
    reader.AlignToDword();
    EXPECT_EQ(reader.Dword(), agsi::win32::StyleOf(control));
    // The control's extended style is read past without a check.
    reader.Dword();
    EXPECT_EQ(reader.Short(), control.x);
    EXPECT_EQ(reader.Short(), control.y);
    EXPECT_EQ(reader.Short(), control.width);
    EXPECT_EQ(reader.Short(), control.height);
    // The id is stored as a WORD, so the number is compared after the same cast.
    EXPECT_EQ(reader.Word(), static_cast<uint16_t>(control.number));
    uint16_t atom = 0;
    const std::wstring className = reader.NameOrOrdinal(atom);
    if (atom == 0) {  // by name, which the resource compiler writes in capitals
      EXPECT_EQ(lstrcmpiW(className.c_str(), Utf16(agsi::win32::ClassOf(control).className).c_str()), 0);
    } else {
      // A nonzero atom is one of the predefined class ordinals, such as 0x0080 for BUTTON.
      EXPECT_EQ(atom, agsi::win32::ClassOf(control).atom);
    }
    uint16_t textOrdinal = 0;
    const std::wstring text = reader.NameOrOrdinal(textOrdinal);
    if (control.kind == ControlKind::kBitmap) {
      // A bitmap control names its bitmap resource by ordinal in the text field.
      EXPECT_EQ(textOrdinal, control.bitmap);
    } else {
      EXPECT_EQ(text, Utf16(control.text != nullptr ? control.text : ""));
    }
    // The creation-data word gives the size in bytes of the data that follows, which is skipped.
    reader.Skip(reader.Word());  // creation data
  }
}

TEST_F(Resources, InitDataHoldsEveryDropDownItemInOrder) {
  std::vector<std::pair<int, std::string>> expected;
  for (const ControlTemplate& control : dialog->controls) {
    // Expected order: controls in template order, and each control's items in their own order.
    for (const char* item : control.items) expected.emplace_back(control.number, item);
  }
  std::size_t size = 0;
  // Found under the custom init-data type, with the dialog's number as its id.
  const uint8_t* data = Resource(MAKEINTRESOURCEA(agsi::win32::kInitDataResourceType), dialog->number, size);
  if (expected.empty()) {
    EXPECT_EQ(data, nullptr) << "no init data without a list";
    return;
  }
  ASSERT_NE(data, nullptr);
  std::vector<std::pair<int, std::string>> found;
  TemplateReader reader(data);
  // Each record, as read here: a control-id word, a message word, a DWORD byte length, then the
  // bytes. A control id of 0 ends the list.
  for (uint16_t control = reader.Word(); control != 0; control = reader.Word()) {
    EXPECT_EQ(reader.Word(), agsi::win32::kInitDataAddString);
    const std::string bytes = reader.Bytes(reader.Dword());
    // Building from c_str() stops at the first zero, so the terminator counted in the length is
    // not kept.
    found.emplace_back(control, bytes.c_str());  // zero-terminated within its bytes
  }
  EXPECT_EQ(found, expected);
}

TEST_F(Resources, BitmapsAreFourBitPicturesOfTheTemplatesPixels) {
  for (const agsi::BitmapResource& bitmap : dialog->bitmaps) {
    SCOPED_TRACE("bitmap " + std::to_string(bitmap.number));
    std::size_t size = 0;
    const uint8_t* data = Resource(RT_BITMAP, bitmap.number, size);
    ASSERT_NE(data, nullptr);
    BITMAPINFOHEADER header{};
    // A bitmap resource starts directly with BITMAPINFOHEADER; it has no file header.
    std::memcpy(&header, data, sizeof header);
    EXPECT_EQ(header.biBitCount, 4);
    EXPECT_EQ(header.biWidth, bitmap.width);
    // A positive height here means the rows are stored bottom-up.
    EXPECT_EQ(header.biHeight, bitmap.height);

    HBITMAP loaded = LoadBitmapA(module, MAKEINTRESOURCEA(bitmap.number));
    ASSERT_NE(loaded, nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitmap.width;
    // A negative height asks for rows top first, so pixel i matches bitmap.pixels[i] when those
    // are stored row by row from the top.
    info.bmiHeader.biHeight = -bitmap.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(bitmap.width * bitmap.height));
    HDC dc = GetDC(nullptr);
    // GetDIBits returns the number of scan lines copied, which must be every row.
    EXPECT_EQ(GetDIBits(dc, loaded, 0, static_cast<UINT>(bitmap.height), pixels.data(), &info, DIB_RGB_COLORS),
              bitmap.height);
    ReleaseDC(nullptr, dc);
    DeleteObject(loaded);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Only RGB is compared; the top byte of a 32-bit pixel is unused.
      EXPECT_EQ(pixels[i] & 0x00FFFFFFu, bitmap.pixels[i] & 0x00FFFFFFu) << "pixel " << i;
    }
  }
}

}  // namespace
