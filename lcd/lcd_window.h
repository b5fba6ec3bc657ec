// LcdWindow, Glyphpane's window: the two visible lines of the LCD, 24
// characters each, with the display shift applied and the cursor drawn as a
// steady underscore or as a blink mark that takes turns with the character
// under it every 500 ms. It reads the controller's storage directly and
// LCD_STATUS through the host, and never changes the model.
#pragma once

#include <cstdint>

#include "frame_window.h"
#include "lcd_controller.h"

namespace glyphpane {

inline constexpr uint32_t kBlinkTimer = 0;
inline constexpr uint32_t kBlinkMilliseconds = 500;
inline constexpr char kSteadyCursorMark = '_';
inline constexpr char kBlinkMark = '\x83';

class LcdWindow final : public agsi::FrameWindow {
 public:
  explicit LcdWindow(MenuEntry* entry);

  void Refresh() override;
  void OnTick(uint32_t timer) override;

 protected:
  void Start() override;

 private:
  // Sets the display field's text when it differs from what it shows.
  void RenderDisplay();
};

}  // namespace glyphpane
