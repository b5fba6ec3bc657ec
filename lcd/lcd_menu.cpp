// Glyphpane's menu entry and the slot of its LCD window, beside the window.
#include "host_api.h"
#include "lcd_startup.h"
#include "lcd_template.h"
#include "window_frame.h"

namespace glyphpane {

// Both records hold their values from load on; the host keeps the entry's
// address and reaches the slot through it.
MenuEntry lcdMenuEntry = {1, "LCD-&Module", agsi::ToggleWindow, 0, kLcdTemplate, &lcdWindowSlot};
WindowSlot lcdWindowSlot = {0, 0, 0, {-1, -1, -1, -1}, agsi::UpdateSlotWindow, agsi::CloseSlotWindow};

uint32_t DefineLcdMenuItem() { return agsi::hostApi.AgsiDefineMenuItem(&lcdMenuEntry) != 0 ? 1 : 0; }

}  // namespace glyphpane
