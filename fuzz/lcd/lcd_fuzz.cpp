// Glyphpane under fuzz: the built libglyphpane.so loaded into our host
// core, reset, and driven by a stream of host events decoded from the
// input: the program's reads and writes of 0x40000-0x40003, the chip-select
// registers, the user's edits of LCD_STATUS, the clock with its timers,
// resets, and the window (opened, ticked, updated and closed on Qt's
// offscreen platform). After every event the model's state is checked.
#include <QByteArray>
#include <QVariant>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "lcd_controller.h"
#include "library_symbol.h"
#include "offscreen_app.h"
#include "reused_host.h"
#include "simulator.h"
#include "window_access.h"

namespace {

using agsi::fuzz::FuzzInput;
using agsi::host::AccessViolation;
using agsi::host::Simulator;
namespace program = agsi::host::program;

constexpr uint32_t kFirstBusAddress = 0x40000;
constexpr uint32_t kStatusAddress = 0x40002;
constexpr uint32_t kSelectedAddrSel = 0x0400;
constexpr uint32_t kSelectedBusCon = 0x0600;
constexpr int kDisplayControl = 1251;
constexpr int kRowColumns = 24;
constexpr std::size_t kMaxEvents = 4096;

// The library's one controller, read (never written) to check its state.
const glyphpane::LcdController* model = nullptr;
agsi::fuzz::ReusedHost* host = nullptr;

struct Session {
  Simulator& sim;
  uintptr_t statusVtr = 0;
  MenuEntry* entry = nullptr;
  // A zero byte in display memory ends the display text early; until the
  // program stores one the text has its full length.
  bool zeroStored = false;
};

uint32_t LcdStatus(Session& s) { return s.sim.Vtrs().at(s.statusVtr - 1).value; }

QWidget* Window(Session& s) { return program::FindSlotWindow(*s.entry); }

// What must hold of the controller after any event.
void CheckModel(Session& s) {
  const glyphpane::LcdController& c = *model;
  FUZZ_CHECK(c.addressCounter >= 0 && c.addressCounter < glyphpane::kDisplayRamSize, "addressCounter = %d",
             static_cast<int>(c.addressCounter));
  FUZZ_CHECK(c.displayShift >= 0 && c.displayShift < glyphpane::kLineLength, "displayShift = %d",
             static_cast<int>(c.displayShift));
  FUZZ_CHECK(c.busyFlag <= 1, "busyFlag = %u", static_cast<unsigned>(c.busyFlag));
  // The program's read of the status register has no effect on the model.
  const uint8_t status = s.sim.Read8(kStatusAddress);
  const uint32_t want = static_cast<uint32_t>(c.busyFlag) << 7 | static_cast<uint32_t>(c.addressCounter);
  FUZZ_CHECK(status == want, "status byte 0x%02X, want busy<<7 | counter = 0x%02X", status, want);
  FUZZ_CHECK(LcdStatus(s) <= 0xFFFF, "LCD_STATUS = 0x%X wider than 16 bits", LcdStatus(s));
}

// What must hold of the window's display text right after a render.
void CheckDisplay(Session& s) {
  QWidget* window = Window(s);
  if (window == nullptr) return;
  QWidget* field = program::FindControl(window, kDisplayControl);
  const QByteArray text = field->property("controlText").toByteArray();
  const bool displayOn = (LcdStatus(s) & glyphpane::kDisplayOn) != 0;
  if (!displayOn) {
    FUZZ_CHECK(text.isEmpty(), "display off, yet the text has %d bytes", static_cast<int>(text.size()));
  } else if (!s.zeroStored) {
    FUZZ_CHECK(text.size() == 2 * kRowColumns || text.size() == 2 * kRowColumns + 1,
               "display text of %d bytes, want 48 or 49", static_cast<int>(text.size()));
  } else {
    FUZZ_CHECK(text.size() <= 2 * kRowColumns + 1, "display text of %d bytes", static_cast<int>(text.size()));
  }
  // As drawn: at most two rows of 24 characters; no byte makes a line break.
  const std::vector<std::string> rows = program::ControlRows(field);
  FUZZ_CHECK(rows.size() <= 2, "display drawn in %zu rows", rows.size());
  for (const std::string& row : rows) {
    FUZZ_CHECK(row.size() <= kRowColumns, "a drawn row of %zu characters", row.size());
  }
}

// One program access of a bus register, either kind: a kind the map does
// not allow is an access violation, as for any program.
void BusAccess(Session& s, uint32_t address, bool write, uint8_t value) {
  try {
    if (write) {
      s.sim.Write8(address, value);
      if (address == glyphpane::kDataWriteAddress && value == 0) s.zeroStored = true;
    } else {
      s.sim.Read8(address);
    }
  } catch (const AccessViolation&) {
    FUZZ_CHECK(address == kStatusAddress || address == glyphpane::kDataReadAddress ? write : !write,
               "access violation on an allowed %s of 0x%X", write ? "write" : "read", address);
  }
}

void AdvanceToNextDeadline(Session& s, uint32_t slack) {
  const std::optional<uint64_t> deadline = s.sim.NextDeadline();
  if (!deadline) return;
  // Just before, at, or just after the deadline.
  const uint64_t target = *deadline + (slack % 3) - 1;
  if (target > s.sim.Clock()) s.sim.Advance(target - s.sim.Clock());
}

void WindowKey(Session& s, uint8_t which) {
  static constexpr const char* kKeys[] = {"Escape", "Enter", "Tab", "Space"};
  if (QWidget* window = Window(s)) program::PressKey(window, kKeys[which % 4]);
}

enum Event : uint8_t {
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
  kToggleWindow,
  kTick,
  kUpdate,
  kCloseWindows,
  kKeyInWindow,
  kCloseBox,
  kEventCount
};

void RunEvent(Session& s, FuzzInput& in) {
  const auto event = static_cast<Event>(in.Byte() % kEventCount);
  switch (event) {
    case kWriteInstruction: BusAccess(s, glyphpane::kInstructionAddress, true, in.Byte()); break;
    case kWriteData: BusAccess(s, glyphpane::kDataWriteAddress, true, in.Byte()); break;
    case kReadStatus: BusAccess(s, kStatusAddress, false, 0); break;
    case kReadData: BusAccess(s, glyphpane::kDataReadAddress, false, 0); break;
    case kAnyBusAccess: {
      const uint8_t how = in.Byte();
      BusAccess(s, kFirstBusAddress + (how & 3), (how & 4) != 0, in.Byte());
      break;
    }
    case kWriteAddrSel: s.sim.WriteSfr(agsi::host::kADDRSEL3, in.Word()); break;
    case kWriteBusCon: s.sim.WriteSfr(agsi::host::kBUSCON3, in.Word()); break;
    case kSelectBus:
      s.sim.WriteSfr(agsi::host::kADDRSEL3, kSelectedAddrSel);
      s.sim.WriteSfr(agsi::host::kBUSCON3, kSelectedBusCon);
      break;
    case kEditStatus: s.sim.EditVtr(s.statusVtr, in.Word()); break;
    case kAdvanceShort: s.sim.Advance(in.Word()); break;
    case kAdvanceToDeadline: AdvanceToNextDeadline(s, in.Byte()); break;
    case kAdvanceLong: s.sim.Advance(in.Long()); break;
    case kReset:
      s.sim.ResetAll();
      s.zeroStored = false;
      break;
    case kToggleWindow:
      s.sim.SelectMenuEntry(s.entry);
      CheckDisplay(s);
      break;
    case kTick:
      agsi::fuzz::DeliverWindowTicks(Window(s));
      CheckDisplay(s);
      break;
    case kUpdate:
      s.sim.UpdateWindows();
      agsi::fuzz::RunPostedEvents();
      CheckDisplay(s);
      break;
    case kCloseWindows: s.sim.CloseWindows(); break;
    case kKeyInWindow: WindowKey(s, in.Byte()); break;
    case kCloseBox:
      if (QWidget* window = Window(s)) program::CloseWindow(window);
      break;
    case kEventCount: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  agsi::fuzz::EnsureOffscreenApplication();
  // Loaded here, so that the library is in the process before the fuzzer
  // starts counting coverage.
  host = new agsi::fuzz::ReusedHost({GLYPHPANE_PATH});
  model = &agsi::fuzz::LibraryObject<glyphpane::LcdController>(
      reinterpret_cast<const void*>(host->Plugin(0).entry), "_ZN9glyphpane3lcdE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Session s{host->Fresh(), 0, nullptr, false};
  s.statusVtr = s.sim.FindVtr("LCD_STATUS").value_or(0);
  s.entry = s.sim.FindMenuEntry("LCD-Module");
  FUZZ_CHECK(s.statusVtr != 0 && s.entry != nullptr, "Glyphpane defined no LCD_STATUS or no menu entry");
  CheckModel(s);

  FuzzInput in(data, size);
  for (std::size_t events = 0; !in.AtEnd() && events < kMaxEvents; ++events) {
    RunEvent(s, in);
    CheckModel(s);
  }
  s.sim.CloseWindows();
  FUZZ_CHECK(Window(s) == nullptr, "the window stayed open after the host closed every window");
  return 0;
}
