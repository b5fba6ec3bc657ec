// Glyphpane's model as every LCD fuzz target drives and checks it: the
// program's reads and writes of 0x40000-0x40003, the chip-select
// registers, the user's edits of LCD_STATUS, the clock with its timers and
// resets, through our host core, with the state of the library's one
// controller checked after each of them. No toolkit: the window target
// adds its window events on top.
#pragma once

#include <cstdint>

#include "fuzz_input.h"
#include "simulator.h"

namespace glyphpane {
struct LcdController;
}

namespace agsi::fuzz::lcd {

struct LcdRig {
  agsi::host::Simulator& sim;
  const glyphpane::LcdController& model;  // the library's, read, never written
  uintptr_t statusVtr = 0;
  // A zero byte in display memory ends the display text early; until the
  // program stores one the text has its full length.
  bool zeroStored = false;
};

// The model's events, in the order of their codes. The window target's
// codes start with these, so that its inputs mean the same to both.
enum ModelEvent : uint8_t {
  kWriteInstruction,
  kWriteData,
  kReadStatus,
  kReadData,
  kAnyBusAccess,
  kWriteAddrSel,
  kWriteBusCon,
  kSelectBus,
  kEditStatus,
  kAdvanceShort,
  kAdvanceToDeadline,
  kAdvanceLong,
  kReset,
  kModelEventCount
};

// The controller inside the loaded library (its AgsiEntry given).
const glyphpane::LcdController& FindController(const void* entry);

// Finds LCD_STATUS in the simulator; aborts when Glyphpane defined none.
LcdRig MakeRig(agsi::host::Simulator& sim, const glyphpane::LcdController& model);

// Runs one model event, its arguments read from the input.
void RunModelEvent(LcdRig& rig, ModelEvent event, FuzzInput& in);

// What must hold of the controller after any event.
void CheckModel(LcdRig& rig);

uint32_t LcdStatus(const LcdRig& rig);

}  // namespace agsi::fuzz::lcd
