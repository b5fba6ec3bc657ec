// Glyphpane's display for the waveforms: the two visible rows and the
// address counter, followed over the run from what the host sees of the
// controller, whether or not its window is open.
//
// Where the state comes from, and why. The plug-in exports nothing but its
// entry, and its window (when open) shows the rows with the cursor drawn
// in and blinking in real time, so neither gives the display as a waveform
// needs it. The host sees three things of the controller, and they suffice:
// - the program's accesses to it (every byte written to 0x40000 and
//   0x40001, through the change sink);
// - its own answer on the status byte 0x40002, busy flag and address
//   counter, which the host asks for as a debugger's memory view does
//   (Simulator::PeekMemory runs the controller's read watch; the status
//   read has no effect on the controller) before and after each write;
// - its register LCD_STATUS: interface state, entry mode, display on.
// With these, the display memory follows from the HD44780 instruction set:
// a write the busy flag refused is lost, data goes to the counter's
// address, and clear, return home and display shift move the rows. A test
// checks the rows against the controller's own window.
//
// It starts from the reset state (the dump starts before the program
// runs), and the host's reset of the plug-ins (Change::Kind::kReset) sets
// it back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lcd_controller.h"
#include "simulator.h"

namespace agsi::host::program {

class LcdProbe {
 public:
  struct Display {
    std::string rows[2];  // 24 bytes each from the display shift on; empty while the display is off
    uint8_t counter = 0;  // the address counter, 0-127
    bool operator==(const Display&) const = default;
  };

  // A probe when a plug-in defines LCD_STATUS and the controller's status
  // byte is mapped for reading; else none.
  static std::unique_ptr<LcdProbe> Find(Simulator& simulator);
  explicit LcdProbe(Simulator& simulator, uintptr_t statusIndex);

  // Told of every change twice, around the waveforms' own record of it;
  // each returns true when the display may have changed. Before: a write to
  // the controller waiting since its access is taken now that its watch has
  // run (not yet at the controller's own LCD_STATUS write, which comes from
  // inside that watch). After: the change itself; a write to the controller
  // is seen before its watch runs and waits.
  bool Before(const Change& change);
  bool After(const Change& change);
  // Takes a write still waiting.
  bool Settle();
  const Display& Current() const { return display_; }

 private:
  struct Write {
    uint32_t address;
    uint8_t value;
    uint32_t status;  // LCD_STATUS before the write
    bool busy;        // the busy flag before it
    uint8_t counter;  // the address counter before it
  };
  void Take(const Write& write);
  void Instruction(uint8_t code, uint32_t state);
  uint32_t Status() const;
  uint8_t StatusByte() { return simulator_.PeekMemory(glyphpane::kStatusAddress); }
  void Refresh();

  Simulator& simulator_;
  uintptr_t statusIndex_;  // LCD_STATUS among the virtual registers
  std::array<uint8_t, glyphpane::kDisplayRamSize> ram_;
  int shift_ = 0;
  std::optional<Write> pending_;
  Display display_;
};

}  // namespace agsi::host::program
