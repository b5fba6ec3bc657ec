#include "lcd_rig.h"

#include <optional>

#include "fuzz_check.h"
#include "lcd_controller.h"
#include "library_symbol.h"

namespace agsi::fuzz::lcd {

namespace {

using agsi::host::AccessViolation;

constexpr uint32_t kFirstBusAddress = 0x40000;
constexpr uint32_t kStatusAddress = 0x40002;
constexpr uint32_t kSelectedAddrSel = 0x0400;
constexpr uint32_t kSelectedBusCon = 0x0600;

// One program access of a bus register, either kind: a kind the map does
// not allow is an access violation, as for any program.
void BusAccess(LcdRig& rig, uint32_t address, bool write, uint8_t value) {
  try {
    if (write) {
      rig.sim.Write8(address, value);
      if (address == glyphpane::kDataWriteAddress && value == 0) rig.zeroStored = true;
    } else {
      rig.sim.Read8(address);
    }
  } catch (const AccessViolation&) {
    FUZZ_CHECK(address == kStatusAddress || address == glyphpane::kDataReadAddress ? write : !write,
               "access violation on an allowed %s of 0x%X", write ? "write" : "read", address);
  }
}

void AdvanceToNextDeadline(LcdRig& rig, uint32_t slack) {
  const std::optional<uint64_t> deadline = rig.sim.NextDeadline();
  if (!deadline) return;
  // Just before, at, or just after the deadline.
  const uint64_t target = *deadline + (slack % 3) - 1;
  if (target > rig.sim.Clock()) rig.sim.Advance(target - rig.sim.Clock());
}

}  // namespace

const glyphpane::LcdController& FindController(const void* entry) {
  return agsi::fuzz::LibraryObject<glyphpane::LcdController>(entry, "_ZN9glyphpane3lcdE");
}

LcdRig MakeRig(agsi::host::Simulator& sim, const glyphpane::LcdController& model) {
  LcdRig rig{sim, model, sim.FindVtr("LCD_STATUS").value_or(0), false};
  FUZZ_CHECK(rig.statusVtr != 0, "Glyphpane defined no LCD_STATUS");
  return rig;
}

uint32_t LcdStatus(const LcdRig& rig) { return rig.sim.Vtrs().at(rig.statusVtr - 1).value; }

void RunModelEvent(LcdRig& rig, ModelEvent event, FuzzInput& in) {
  switch (event) {
    case kWriteInstruction: BusAccess(rig, glyphpane::kInstructionAddress, true, in.Byte()); break;
    case kWriteData: BusAccess(rig, glyphpane::kDataWriteAddress, true, in.Byte()); break;
    case kReadStatus: BusAccess(rig, kStatusAddress, false, 0); break;
    case kReadData: BusAccess(rig, glyphpane::kDataReadAddress, false, 0); break;
    case kAnyBusAccess: {
      const uint8_t how = in.Byte();
      BusAccess(rig, kFirstBusAddress + (how & 3), (how & 4) != 0, in.Byte());
      break;
    }
    case kWriteAddrSel: rig.sim.WriteSfr(agsi::host::kADDRSEL3, in.Word()); break;
    case kWriteBusCon: rig.sim.WriteSfr(agsi::host::kBUSCON3, in.Word()); break;
    case kSelectBus:
      rig.sim.WriteSfr(agsi::host::kADDRSEL3, kSelectedAddrSel);
      rig.sim.WriteSfr(agsi::host::kBUSCON3, kSelectedBusCon);
      break;
    case kEditStatus: rig.sim.EditVtr(rig.statusVtr, in.Word()); break;
    case kAdvanceShort: rig.sim.Advance(in.Word()); break;
    case kAdvanceToDeadline: AdvanceToNextDeadline(rig, in.Byte()); break;
    case kAdvanceLong: rig.sim.Advance(in.Long()); break;
    case kReset:
      rig.sim.ResetAll();
      rig.zeroStored = false;
      break;
    case kModelEventCount: break;
  }
}

void CheckModel(LcdRig& rig) {
  const glyphpane::LcdController& c = rig.model;
  FUZZ_CHECK(c.addressCounter >= 0 && c.addressCounter < glyphpane::kDisplayRamSize, "addressCounter = %d",
             static_cast<int>(c.addressCounter));
  FUZZ_CHECK(c.displayShift >= 0 && c.displayShift < glyphpane::kLineLength, "displayShift = %d",
             static_cast<int>(c.displayShift));
  FUZZ_CHECK(c.busyFlag <= 1, "busyFlag = %u", static_cast<unsigned>(c.busyFlag));
  // The program's read of the status register has no effect on the model.
  const uint8_t status = rig.sim.Read8(kStatusAddress);
  const uint32_t want = static_cast<uint32_t>(c.busyFlag) << 7 | static_cast<uint32_t>(c.addressCounter);
  FUZZ_CHECK(status == want, "status byte 0x%02X, want busy<<7 | counter = 0x%02X", status, want);
  FUZZ_CHECK(LcdStatus(rig) <= 0xFFFF, "LCD_STATUS = 0x%X wider than 16 bits", LcdStatus(rig));
}

}  // namespace agsi::fuzz::lcd
