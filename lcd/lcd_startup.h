// Glyphpane's attachment to the host: the bus map commands, the start-up
// steps run at initialisation, the chip-select check and the reset.
#pragma once

#include <cstdint>
#include <string>

#include "agsi.h"
#include "lcd_controller.h"

namespace glyphpane {

// The chip-select registers that place the module at 0x40000.
inline constexpr uint32_t kADDRSEL3 = 0xFE1C;
inline constexpr uint32_t kBUSCON3 = 0xFF18;
inline constexpr uint32_t kAddrSelMask = 0xFFF0;
inline constexpr uint32_t kBusConMask = 0xD6E2;
inline constexpr uint32_t kSelectedAddrSel = 0x0400;
inline constexpr uint32_t kSelectedBusCon = 0x0600;

void MapLcdBus();
uint32_t DefineLcdSfrs();
uint32_t DefineLcdVtr();
uint32_t SetLcdWatches();
// Hands the menu entry to the host (lcd_menu.cpp, beside the window).
uint32_t DefineLcdMenuItem();

extern MenuEntry lcdMenuEntry;
extern WindowSlot lcdWindowSlot;

// The reset step of the library's controller.
uint32_t ResetLcd();

}  // namespace glyphpane
