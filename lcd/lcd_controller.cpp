#include "lcd_controller.h"

#include <bit>
#include <cstring>

#include "host_api.h"

namespace glyphpane {

using agsi::hostApi;

LcdController lcd;

namespace {

// What an accepted instruction does, beyond making the controller busy.
enum class Effect {
  kIgnored,
  kEnterFunctionSet,
  kClear,
  kHomeWait,
  kEntryMode,
  kDisplayControl,
  kShift,
  kSetAddress,
};

constexpr uint32_t kModeBits = kShiftOnWrite | kDecrement;
constexpr uint32_t kDisplayBits = kDisplayOn | kCursorShown | kCursorBlinks;
constexpr uint8_t kSpace = 0x20;

// The instruction groups that the initialising and the ready controller
// take; the function set and the character generator's address are not
// among them. Only the ready controller takes all of them.
struct GroupDecoding {
  uint8_t group;
  Effect effect;
  bool duringInitialisation;  // also taken in the function-set state
};
constexpr GroupDecoding kGroupDecodings[] = {
    {kClearGroup, Effect::kClear, true},
    {kReturnHomeGroup, Effect::kHomeWait, false},
    {kEntryModeGroup, Effect::kEntryMode, true},
    {kDisplayControlGroup, Effect::kDisplayControl, true},
    {kShiftGroup, Effect::kShift, false},
    {kDisplayAddressGroup, Effect::kSetAddress, false},
};

// The function set's unused bits, which any value may fill.
constexpr uint8_t kFunctionSetUnused =
    kFunctionSetGroup - 1 - kFunctionEightBitBus - kFunctionTwoLines - kFunctionTallFont;

// Instruction decoding by interface state: the function set opens the
// controller, display control completes the initialisation, and only the
// ready controller takes the full instruction set.
Effect Decode(uint8_t code, uint32_t state) {
  if (state == kStateAwaitingFunctionSet) {
    const bool moduleFunctionSet = (code & ~kFunctionSetUnused) == kModuleFunctionSet;
    return moduleFunctionSet ? Effect::kEnterFunctionSet : Effect::kIgnored;
  }
  const bool ready = state == kStateReady;
  if (!ready && state != kStateFunctionSet) return Effect::kIgnored;
  const uint8_t group = std::bit_floor(code);
  for (const GroupDecoding& decoding : kGroupDecodings) {
    if (decoding.group == group) return ready || decoding.duringInitialisation ? decoding.effect : Effect::kIgnored;
  }
  return Effect::kIgnored;
}

uint32_t WithInterfaceState(uint32_t status, uint32_t state) { return (status & ~kInterfaceStateMask) | state; }

// Entry mode set: the step direction of the address counter and whether
// each data write shifts the display.
uint32_t EntryMode(uint32_t status, uint8_t code) {
  uint32_t mode = (code & kEntryIncrement) != 0 ? 0 : kDecrement;
  if ((code & kEntryShiftsDisplay) != 0) mode |= kShiftOnWrite;
  return (status & ~kModeBits) | mode;
}

// Display control: display, cursor and blink. Switching the display off
// keeps the cursor settings; the cursor cannot blink unshown.
uint32_t DisplayControl(uint32_t status, uint8_t code) {
  if ((code & kControlDisplayOn) == 0) return status & ~kDisplayOn;
  uint32_t bits = kDisplayOn;
  if ((code & kControlCursorOn) != 0) {
    bits |= kCursorShown;
    if ((code & kControlCursorBlinks) != 0) bits |= kCursorBlinks;
  }
  return (status & ~kDisplayBits) | bits;
}

// The display offset is the first visible column. A display that shifts to
// the left shows later columns, so its offset grows; shifted to the right,
// the offset falls. Both wrap around the line.
int32_t RaiseDisplayOffset(int32_t offset) { return offset + 1 == kLineLength ? 0 : offset + 1; }
int32_t LowerDisplayOffset(int32_t offset) { return offset == 0 ? kLineLength - 1 : offset - 1; }

// The two stepping rules of the address counter.
int32_t StepForward(int32_t address) {
  const int32_t next = address + 1;
  if (next == kLineLength) return kLine2Start;
  if (next == kLine2Start + kLineLength) return 0;
  // Addresses 104-127 are reachable only by set address; the controller's
  // counter is seven bits wide, so stepping past 127 wraps to 0 rather than
  // running off the display memory.
  return next & (kDisplayRamSize - 1);
}

int32_t StepBackward(int32_t address) {
  const int32_t previous = address - 1;
  if (previous == -1) return kLine2Start + kLineLength - 1;
  if (previous == kLine2Start - 1) return kLineLength - 1;
  return previous;
}

int32_t Step(int32_t address, bool backwards) { return backwards ? StepBackward(address) : StepForward(address); }

uint8_t FetchByte(uint32_t address) {
  uint8_t value = 0;
  hostApi.AgsiReadMemory(address, 1, &value);
  return value;
}

void Supply(uint32_t address, uint8_t value) { hostApi.AgsiWriteMemory(address, 1, &value); }

uintptr_t BusyTimer(const LcdController& c, Busy kind) {
  switch (kind) {
    case Busy::kInstruction: return c.instructionTimer;
    case Busy::kHome: return c.homeTimer;
    case Busy::kPowerOn: return c.powerOnTimer;
  }
  return 0;
}

// The end of a busy time.
void EndBusy(LcdController& c, Busy kind) {
  hostApi.AgsiSetTimer(BusyTimer(c, kind), kAgsiStopTimer);
  c.busyFlag = 0;
}

// What an accepted instruction changes, before the controller becomes busy.
void Apply(LcdController& c, Effect effect, uint8_t code, uint32_t status) {
  switch (effect) {
    case Effect::kIgnored:
    case Effect::kClear:
      return;
    case Effect::kEnterFunctionSet:
      WriteLcdStatus(c, WithInterfaceState(status, kStateFunctionSet));
      return;
    case Effect::kHomeWait:
      // As the real controller does: cursor and display back to the start.
      c.addressCounter = 0;
      c.displayShift = 0;
      return;
    case Effect::kEntryMode:
      WriteLcdStatus(c, EntryMode(status, code));
      return;
    case Effect::kDisplayControl: {
      const uint32_t next = DisplayControl(status, code);
      const bool initialising = (status & kInterfaceStateMask) == kStateFunctionSet;
      WriteLcdStatus(c, initialising ? WithInterfaceState(next, kStateReady) : next);
      return;
    }
    case Effect::kShift: {
      const bool right = (code & kShiftRight) != 0;
      if ((code & kShiftDisplay) != 0) {
        c.displayShift = right ? LowerDisplayOffset(c.displayShift) : RaiseDisplayOffset(c.displayShift);
      } else {
        c.addressCounter = Step(c.addressCounter, !right);
      }
      return;
    }
    case Effect::kSetAddress:
      c.addressCounter = code & kDisplayAddressBits;
      return;
  }
}

}  // namespace

void BeginBusy(LcdController& c, Busy kind) {
  c.busyFlag = 1;
  hostApi.AgsiSetTimer(BusyTimer(c, kind), BusyCycles(kind));
}

uint32_t ReadLcdStatus(const LcdController& c) {
  uint32_t status = 0;
  hostApi.AgsiReadVTR(c.statusVtr.handle, &status);
  return status;
}

uint32_t WriteLcdStatus(const LcdController& c, uint32_t status) {
  return hostApi.AgsiWriteVTR(c.statusVtr.handle, status);
}

void OnInstructionWrite(LcdController& c) {
  const uint32_t status = ReadLcdStatus(c);
  if (c.busyFlag != 0) return;  // lost, as on the real module
  const uint8_t code = FetchByte(kInstructionAddress);
  const Effect effect = Decode(code, status & kInterfaceStateMask);
  if (effect == Effect::kIgnored) return;
  if (effect == Effect::kClear) {
    // The clear completes at once in this model: the controller stays idle.
    std::memset(c.displayRam, kSpace, sizeof(c.displayRam));
    c.addressCounter = 0;
    c.displayShift = 0;
    return;
  }
  Apply(c, effect, code, status);
  BeginBusy(c, effect == Effect::kHomeWait ? Busy::kHome : Busy::kInstruction);
}

void OnDataWrite(LcdController& c) {
  const uint32_t status = ReadLcdStatus(c);
  if (c.busyFlag != 0 || (status & kInterfaceStateMask) != kStateReady) return;
  const uint8_t value = FetchByte(kDataWriteAddress);
  BeginBusy(c, Busy::kInstruction);
  c.displayRam[c.addressCounter] = value;
  const bool backwards = (status & kDecrement) != 0;
  c.addressCounter = Step(c.addressCounter, backwards);
  // With shift on write the cursor keeps its place on the screen and the
  // text moves past it: writing forwards shifts the display to the left,
  // backwards to the right.
  if ((status & kShiftOnWrite) != 0) {
    c.displayShift = backwards ? LowerDisplayOffset(c.displayShift) : RaiseDisplayOffset(c.displayShift);
  }
}

void OnStatusRead(LcdController& c) {
  Supply(kStatusAddress, static_cast<uint8_t>((c.busyFlag << 7) | (c.addressCounter & kDisplayAddressBits)));
}

void OnDataRead(LcdController& c) {
  const uint32_t status = ReadLcdStatus(c);
  if (c.busyFlag != 0) return;  // the read sees what memory held before
  BeginBusy(c, Busy::kInstruction);
  const uint8_t value = c.displayRam[c.addressCounter];
  c.addressCounter = Step(c.addressCounter, (status & kDecrement) != 0);
  Supply(kDataReadAddress, value);
}

void OnInstructionTimer(LcdController& c) { EndBusy(c, Busy::kInstruction); }

void OnHomeTimer(LcdController& c) { EndBusy(c, Busy::kHome); }

// The end of the power-on delay also marks the module powered.
void OnPowerOnTimer(LcdController& c) {
  EndBusy(c, Busy::kPowerOn);
  WriteLcdStatus(c, ReadLcdStatus(c) | kPoweredUp);
}

void OnInstructionWrite() { OnInstructionWrite(lcd); }
void OnDataWrite() { OnDataWrite(lcd); }
void OnStatusRead() { OnStatusRead(lcd); }
void OnDataRead() { OnDataRead(lcd); }
void OnInstructionTimer() { OnInstructionTimer(lcd); }
void OnHomeTimer() { OnHomeTimer(lcd); }
void OnPowerOnTimer() { OnPowerOnTimer(lcd); }

}  // namespace glyphpane
