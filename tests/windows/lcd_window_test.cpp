// Glyphpane's window under Wine: the display field holds the display text
// byte for byte (the blink mark 0x83 included), in a fixed-pitch font with
// 24 characters a row, and a picture of the window shows ink exactly in the
// cells of the characters shown: row 1 line 1's 24 characters and row 2
// line 2's, whatever the text, from the first character, with no selection
// and no text caret.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "lcd_bus.h"
#include "lcd_template.h"
#include "win32_harness.h"

namespace {

using wintest::HostMainWindow;

constexpr int kColumns = 24;

class LcdWindowTest : public glyphpane::testing::LcdBus {
 protected:
  void TearDown() override { wintest::CloseWindowOf(entry()); }
  MenuEntry* entry() { return sim.FindMenuEntry("LCD-Module"); }

  HWND Open() { return wintest::SelectMenuEntry(sim, entry(), host); }
  HWND Field(HWND window) { return GetDlgItem(window, glyphpane::kDisplayControl); }

  // The field's text as the window set it: 8-bit, exactly.
  std::string FieldText(HWND window) {
    char text[128] = {};
    const int length = GetWindowTextA(Field(window), text, sizeof text);
    return std::string(text, static_cast<std::size_t>(length));
  }

  // "Hello, world!" on line 1 and "80C166 LCD demo" on line 2, cursor off.
  void ShowGreeting() {
    BringToReady();
    WriteText("Hello, world!");
    Command(0xC0);
    WriteText("80C166 LCD demo");
  }

  // Both lines written in full from their first cell, cursor off.
  void ShowLines(const std::string& line1, const std::string& line2) {
    Command(0x80);
    WriteText(line1);
    Command(0xC0);
    WriteText(line2);
  }

  HostMainWindow host;
};

// The caret of the calling thread: the window that has it, or null.
HWND CaretWindow() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetCurrentThreadId(), &info);
  return info.hwndCaret;
}

// The selection's ends in the field.
std::pair<DWORD, DWORD> Selection(HWND field) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

TEST_F(LcdWindowTest, DisplayFieldHoldsTheDisplayTextByteForByte) {
  ShowGreeting();
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(FieldText(window), "Hello, world!" + std::string(11, ' ') + "80C166 LCD demo" + std::string(9, ' '));

  Command(0x01);  // clear: every cell a space, and line 2 starts with one
  entry()->slot->update();
  EXPECT_EQ(FieldText(window), std::string(49, ' ')) << "24 spaces, the extra space at the wrap, 24 spaces";
}

TEST_F(LcdWindowTest, BlinkMarkTakesTurnsWithTheCharacterUnderTheCursor) {
  BringToReady();
  Command(0xC0);
  WriteText("A");
  Command(0x0F);  // display, cursor and blink on
  Command(0xC0);  // cursor back on the A, the first cell of line 2
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  for (const char shown : {'\x83', 'A', '\x83'}) {
    EXPECT_TRUE(wintest::PumpUntil([&] {
      const std::string text = FieldText(window);
      return text.size() == 2 * kColumns && text[kColumns] == shown;
    }, 2000)) << "cell 25 should show byte 0x" << std::hex << (static_cast<int>(shown) & 0xFF) << ", text is "
               << FieldText(window);
  }
}

TEST_F(LcdWindowTest, FontIsFixedPitchWithTwentyFourCharactersARow) {
  ShowGreeting();
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  const HWND field = Field(window);

  const auto font = reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTA description{};
  GetObjectA(font, sizeof description, &description);
  EXPECT_STREQ(description.lfFaceName, "Fixedsys");
  HDC dc = GetDC(field);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SIZE narrow{};
  SIZE wide{};
  GetTextExtentPoint32A(dc, "iiii", 4, &narrow);
  GetTextExtentPoint32A(dc, "WWWW", 4, &wide);
  SelectObject(dc, previous);
  ReleaseDC(field, dc);
  // The flag's name is the platform's: set means variable pitch.
  EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "fixed pitch";
  EXPECT_EQ(narrow.cx, wide.cx);

  // The text area of the field holds 24 characters a row, not 25, and two
  // rows: the display's two lines wrap onto the two rows.
  RECT area{};
  SendMessageA(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  EXPECT_GE(area.right - area.left, kColumns * metrics.tmAveCharWidth);
  EXPECT_LT(area.right - area.left, (kColumns + 1) * metrics.tmAveCharWidth);
  EXPECT_GE(area.bottom - area.top, 2 * metrics.tmHeight);
  EXPECT_EQ(SendMessageA(field, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(field, EM_LINEINDEX, 1, 0), kColumns) << "line 2 starts the second row";
}

enum class Ink { kAny, kWholeCell };

// Which of the 48 cells hold ink in a picture of the window (any, or in
// every pixel of the cell), taken from the field's client area and the
// font's cell size.
std::string InkedCells(HWND field, const wintest::Picture& picture, const RECT& outer, Ink ink = Ink::kAny) {
  HDC dc = GetDC(field);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(field, dc);
  RECT format{};
  SendMessageA(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  POINT origin{format.left, format.top};
  ClientToScreen(field, &origin);
  // The background is the colour that most of the text area has.
  std::map<uint32_t, int> counts;
  for (int y = format.top; y < format.bottom; ++y) {
    for (int x = format.left; x < format.right; ++x) {
      const int px = origin.x - format.left + x - outer.left;
      const int py = origin.y - format.top + y - outer.top;
      if (px >= 0 && py >= 0 && px < picture.width && py < picture.height) ++counts[picture.At(px, py)];
    }
  }
  uint32_t background = 0;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) std::tie(background, most) = std::tie(colour, count);
  }
  std::string cells;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const RECT cell{origin.x + column * metrics.tmAveCharWidth, origin.y + row * metrics.tmHeight,
                      origin.x + (column + 1) * metrics.tmAveCharWidth, origin.y + (row + 1) * metrics.tmHeight};
      const bool inked =
          ink == Ink::kAny
              ? wintest::AnyPixel(picture, outer, cell, [&](uint32_t pixel) { return pixel != background; })
              : !wintest::AnyPixel(picture, outer, cell, [&](uint32_t pixel) { return pixel == background; });
      cells += inked ? '#' : '.';
    }
  }
  return cells;
}

TEST_F(LcdWindowTest, PictureShowsInkExactlyInTheCellsOfTheText) {
  ShowGreeting();
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  wintest::Pump(200);
  const RECT outer = wintest::WindowRect(window);
  const wintest::Picture picture = wintest::CaptureWindow(window);
  const std::string text = "Hello, world!" + std::string(11, ' ') + "80C166 LCD demo" + std::string(9, ' ');
  std::string expected;
  for (char c : text) expected += c == ' ' ? '.' : '#';
  EXPECT_EQ(InkedCells(Field(window), picture, outer), expected);

  const std::string path = DOCS_FOLDER "/lcd-window-wine.png";
  ASSERT_TRUE(wintest::SavePng(picture, path));
  const wintest::Picture readBack = wintest::LoadPng(path);
  EXPECT_EQ(readBack.width, picture.width);
  EXPECT_EQ(readBack.height, picture.height);
  EXPECT_EQ(readBack.pixels, picture.pixels) << "the PNG holds the picture as taken";
}

struct TwoLines {
  std::string line1;
  std::string line2;
};

// Texts that a word-wrapping field would lay out in three rows (a blank in
// line 1, a non-blank at the end of line 1 and at the start of line 2),
// unbroken runs, blanks at either side of the wrap, and random texts with
// blanks, all 24 characters a line.
std::vector<TwoLines> RowCases() {
  std::vector<TwoLines> cases = {
      {"Temp:  23.5 C  Set: 25.0", "Mode: heating    Fan: on"},
      {"Hello, World! 0123456789", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", "0123456789abcdefghijklmn"},
      {"ends in a blank:        ", "starts here, no blank   "},
      {"no blank at the end: 99X", " starts with a blank    "},
      {"both sides blank here   ", "  two blanks lead line 2"},
  };
  std::mt19937 random(19);
  const std::string alphabet = "AbCdEf0123456789.:,-!    ";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int n = 0; n < 16; ++n) {
    TwoLines lines;
    for (int i = 0; i < kColumns; ++i) lines.line1 += alphabet[pick(random)];
    for (int i = 0; i < kColumns; ++i) lines.line2 += alphabet[pick(random)];
    cases.push_back(lines);
  }
  return cases;
}

std::string InkOf(const std::string& text) {
  std::string cells;
  for (char c : text) cells += c == ' ' ? '.' : '#';
  return cells;
}

TEST_F(LcdWindowTest, RowsHoldLineOneAndLineTwoWhateverTheText) {
  BringToReady();
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  const HWND field = Field(window);
  for (const TwoLines& lines : RowCases()) {
    SCOPED_TRACE("line 1 [" + lines.line1 + "] line 2 [" + lines.line2 + "]");
    ShowLines(lines.line1, lines.line2);
    entry()->slot->update();
    wintest::Pump(60);
    // The control's text is the display text as composed, unchanged.
    const std::string extraBlank = lines.line2[0] == ' ' ? " " : "";
    EXPECT_EQ(FieldText(window), lines.line1 + extraBlank + lines.line2);
    EXPECT_EQ(SendMessageA(field, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "row 1 at the top";
    const RECT outer = wintest::WindowRect(window);
    EXPECT_EQ(InkedCells(field, wintest::CaptureWindow(window), outer), InkOf(lines.line1 + lines.line2));
  }
}

// The blink phase shows a solid block in the cursor's cell, whatever glyph
// the font has for the byte 0x83, which the field's text keeps.
TEST_F(LcdWindowTest, BlinkMarkIsDrawnAsASolidCell) {
  BringToReady();
  Command(0xC0);
  WriteText("A");
  Command(0x0F);  // display, cursor and blink on
  Command(0xC0);  // cursor on the A, the first cell of row 2
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  std::string solid(2 * kColumns, '.');
  solid[kColumns] = '#';
  for (const char shown : {'\x83', 'A'}) {
    ASSERT_TRUE(wintest::PumpUntil([&] { return FieldText(window)[kColumns] == shown; }, 2000));
    const std::string cells =
        InkedCells(Field(window), wintest::CaptureWindow(window), wintest::WindowRect(window), Ink::kWholeCell);
    if (shown == '\x83') {
      EXPECT_EQ(cells, solid) << "the blink phase fills the cursor's cell";
    } else {
      EXPECT_EQ(cells, std::string(2 * kColumns, '.')) << "the A is a character, not a block";
    }
  }
}

TEST_F(LcdWindowTest, TheFieldShowsNoSelectionAndNoTextCaretWhenOpenedOrFocused) {
  BringToReady();
  ShowLines("Temp:  23.5 C  Set: 25.0", "Mode: heating    Fan: on");
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  const HWND field = Field(window);
  std::string ink = InkOf("Temp:  23.5 C  Set: 25.0Mode: heating    Fan: on");
  const auto expectPlainDisplay = [&](const char* when) {
    SCOPED_TRACE(when);
    wintest::Pump(60);
    EXPECT_EQ(Selection(field), std::make_pair(DWORD{0}, DWORD{0})) << "nothing selected";
    EXPECT_NE(CaretWindow(), field) << "no text caret in the display";
    EXPECT_EQ(SendMessageA(field, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "row 1 at the top";
    EXPECT_EQ(InkedCells(field, wintest::CaptureWindow(window), wintest::WindowRect(window)), ink);
  };

  EXPECT_EQ(GetFocus(), field) << "the field is the window's one tab stop";
  expectPlainDisplay("on opening");

  wintest::PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), field) << "Tab still reaches the field";
  expectPlainDisplay("after Tab");

  const RECT box = wintest::WindowRect(field);
  wintest::DragFromTo({box.left + 4, box.top + 4}, {box.right - 4, box.bottom - 4});
  EXPECT_EQ(GetFocus(), field);
  expectPlainDisplay("after a drag across the field");

  for (const WORD key : {WORD{VK_END}, WORD{VK_DOWN}, WORD{VK_NEXT}}) wintest::PressKey(key);
  expectPlainDisplay("after End, Down and Page Down");
  EXPECT_TRUE(IsWindow(window)) << "none of it closed the window";

  ShowLines("Hello, World! 0123456789", "ABCDEFGHIJKLMNOPQRSTUVWX");
  entry()->slot->update();
  ink = InkOf("Hello, World! 0123456789ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(GetFocus(), field);
  expectPlainDisplay("after new text while the field has the focus");
}

}  // namespace
