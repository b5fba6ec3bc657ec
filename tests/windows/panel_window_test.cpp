// Keylamp's window under Wine, with real mouse and keyboard input: a click on
// a key box presses the key, which the program sees on port 2, until the
// automatic release 500 ms later; manual mode holds keys until clicked again;
// the digits show LED0-LED5, in the picture too.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <chrono>
#include <string>

#include "keylamp_fixture.h"
#include "win32_harness.h"

namespace {

using keylamp_test::SelectLine;
using wintest::HostMainWindow;

constexpr int kKeyNine = 1120;  // key 20: KEY3 bit 2, return line 2 (P2 bit 10)
constexpr int kKeyPlus = 1117;  // key 17: KEY2 bit 5
constexpr int kModeList = 1300;
constexpr uint32_t kRed = 0xFF0000;

class PanelWindowTest : public keylamp_test::KeylampTest {
 protected:
  // Closes the panel through the host's close, so each test starts with no window open; when no
  // window is open, the call does nothing.
  void TearDown() override { wintest::CloseWindowOf(entry()); }
  MenuEntry* entry() { return sim.FindMenuEntry("Key/LEDs"); }

  // Returns null when the menu selection opened no window, which is why each test asserts on the
  // result first.
  HWND Open() { return wintest::SelectMenuEntry(sim, entry(), host); }
  // Clicks with real mouse input at the centre of the control on screen, so the control must be
  // visible and not covered by another window.
  void Click(HWND window, int control) { wintest::ClickAt(wintest::CentreOf(GetDlgItem(window, control))); }
  bool Checked(HWND window, int control) { return IsDlgButtonChecked(window, control) == BST_CHECKED; }
  // Reads the key register that the program sees, not the button's checked state. Mask 0x04 is bit
  // 2, the bit a click on kKeyNine sets.
  bool NineHeld() { return (Key(3) & 0x04) != 0; }

  // Built after the fixture base, so the host window exists and is active before any test opens
  // the panel.
  HostMainWindow host;
};

TEST_F(PanelWindowTest, AClickPressesTheKeyForTheProgramUntilTheAutomaticRelease) {
  WritePorts(SelectLine(3, 0xFF));  // the program scans line 3
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  // Index 1 of the mode list is automatic and index 0 is manual, as the manual test checks after
  // moving up one entry.
  EXPECT_EQ(SendDlgItemMessageA(window, kModeList, CB_GETCURSEL, 0, 0), 1) << "automatic";

  // Taken before the click, so the measured hold also includes the click's own pumping.
  const auto clicked = std::chrono::steady_clock::now();
  Click(window, kKeyNine);
  ASSERT_TRUE(wintest::PumpUntil([&] { return NineHeld(); })) << "the click sets KEY3 bit 2";
  EXPECT_TRUE(Checked(window, kKeyNine));
  EXPECT_EQ(ProgramReadsP2() & (1u << 10), 0u) << "the key pulls return line 2 low";

  // The 3000 ms limit is far above the 500 ms release, so only a missing release fails here.
  ASSERT_TRUE(wintest::PumpUntil([&] { return !NineHeld(); }, 3000));
  const auto held = std::chrono::steady_clock::now() - clicked;
  EXPECT_GE(held, std::chrono::milliseconds(450)) << "released by the window's 500 ms timer";
  EXPECT_FALSE(Checked(window, kKeyNine));
  EXPECT_NE(ProgramReadsP2() & (1u << 10), 0u);
}

TEST_F(PanelWindowTest, ManualModeChosenWithTheKeyboardHoldsKeysUntilClickedAgain) {
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  // The first click opens the drop-down; Up then moves the selection from automatic to manual, and
  // Enter confirms it.
  Click(window, kModeList);  // opens the list
  wintest::PressKey(VK_UP);
  wintest::PressKey(VK_RETURN);
  ASSERT_EQ(SendDlgItemMessageA(window, kModeList, CB_GETCURSEL, 0, 0), 0) << "manual";
  ASSERT_TRUE(IsWindow(window)) << "the Enter that closed the list did not reach the window";

  Click(window, kKeyNine);
  Click(window, kKeyPlus);
  // Both clicks are sent first, then the test waits on the second key, KEY2 bit 5 (mask 0x20).
  ASSERT_TRUE(wintest::PumpUntil([&] { return (Key(2) & 0x20) != 0; }));
  // 700 ms is past the 500 ms automatic release, so both keys still being held shows that manual
  // mode keeps them.
  wintest::Pump(700);
  EXPECT_TRUE(NineHeld());
  EXPECT_EQ(Key(2) & 0x20, 0x20u);
  // A second click on the same key toggles it off and leaves the other key as it was.
  Click(window, kKeyNine);
  EXPECT_TRUE(wintest::PumpUntil([&] { return !NineHeld(); }));
  EXPECT_FALSE(Checked(window, kKeyNine));
  EXPECT_EQ(Key(2) & 0x20, 0x20u) << "the other key stays held";
}

TEST_F(PanelWindowTest, DigitsShowTheLedRegistersInTheControlsAndThePicture) {
  // "12.34" on the right four digits: 1, 2 with its point, 3, 4.
  constexpr std::array<uint32_t, 6> kPatterns = {0x66, 0x4F, 0xDB, 0x06, 0x00, 0x00};
  const HWND window = Open();
  ASSERT_NE(window, nullptr);
  // Digit n takes kPatterns[n]; each bit of a pattern maps to one segment control.
  for (int digit = 0; digit < 6; ++digit) SetLed(digit, kPatterns[digit]);
  // Calls the slot's update after the writes, then pumps 200 ms so that the window has repainted
  // before the capture.
  entry()->slot->update();
  wintest::Pump(200);

  const RECT outer = wintest::WindowRect(window);
  const wintest::Picture picture = wintest::CaptureWindow(window);
  for (int digit = 0; digit < 6; ++digit) {
    for (int bit = 0; bit < 8; ++bit) {
      // Segment ids run eight per digit from 1200; digit 2, bit 7 is 1200 + 16 + 7 = 1223.
      const HWND segment = GetDlgItem(window, 1200 + 8 * digit + bit);
      // For digit 0, pattern 0x66: bit 0 is 0x66 & 1 = 0, so that segment is unlit, and bit 1 is
      // 0x33 & 1 = 1, so it is lit.
      const bool lit = (kPatterns[digit] >> bit & 1) != 0;
      EXPECT_EQ(IsWindowVisible(segment) != FALSE, lit) << "digit " << digit << " bit " << bit;
      // Needs an exact kRed pixel inside the segment's screen rectangle. The rectangle is
      // translated into the picture's coordinates through the window's outer rectangle.
      const bool red = wintest::AnyPixel(picture, outer, wintest::WindowRect(segment),
                                         [](uint32_t pixel) { return pixel == kRed; });
      EXPECT_EQ(red, lit) << "picture of digit " << digit << " bit " << bit;
    }
  }

  // DOCS_FOLDER is a string macro, joined to the file name at compile time.
  const std::string path = DOCS_FOLDER "/keylamp-panel-wine.png";
  ASSERT_TRUE(wintest::SavePng(picture, path));
  const wintest::Picture readBack = wintest::LoadPng(path);
  EXPECT_EQ(readBack.width, picture.width);
  // An exact round trip is possible because SavePng writes opaque alpha and LoadPng masks it off
  // again.
  EXPECT_EQ(readBack.pixels, picture.pixels);
}

}  // namespace
