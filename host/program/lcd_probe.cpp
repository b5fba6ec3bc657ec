#include "lcd_probe.h"

namespace agsi::host::program {
namespace {

using namespace glyphpane;

constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kClear = 0x01;
constexpr uint8_t kCounterMask = 0x7F;
constexpr uint8_t kBusyFlag = 0x80;

bool IsHome(uint8_t code) { return code == 0x02 || code == 0x03; }
bool IsDisplayShift(uint8_t code) { return code >= 0x18 && code <= 0x1F; }
// Code bit 2 shifts the display left (its columns come from further on).
int ShiftLeft(int shift) { return shift == 0 ? kLineLength - 1 : shift - 1; }
int ShiftRight(int shift) { return shift + 1 == kLineLength ? 0 : shift + 1; }

}  // namespace

std::unique_ptr<LcdProbe> LcdProbe::Find(Simulator& simulator) {
  const std::optional<uintptr_t> status = simulator.FindVtr("LCD_STATUS");
  bool mapped = false;
  for (const MappedRange& range : simulator.MappedRanges()) {
    if (range.read && range.first <= kStatusAddress && kStatusAddress <= range.last) mapped = true;
  }
  if (!status || !mapped) return nullptr;
  return std::make_unique<LcdProbe>(simulator, *status - 1);
}

LcdProbe::LcdProbe(Simulator& simulator, uintptr_t statusIndex) : simulator_(simulator), statusIndex_(statusIndex) {
  ram_.fill(kSpace);
  Refresh();
}

uint32_t LcdProbe::Status() const { return simulator_.Vtrs()[statusIndex_].value; }

bool LcdProbe::Before(const Change& change) {
  if (change.kind == Change::Kind::kVtr && change.where == statusIndex_) return false;
  return Settle();
}

bool LcdProbe::After(const Change& change) {
  switch (change.kind) {
    case Change::Kind::kBusWrite: {
      if (change.where != kInstructionAddress && change.where != kDataWriteAddress) return false;
      // Seen before the controller's watch runs: its state before the write.
      const uint8_t status = StatusByte();
      pending_ = Write{change.where, static_cast<uint8_t>(change.value), Status(), (status & kBusyFlag) != 0,
                       static_cast<uint8_t>(status & kCounterMask)};
      return false;
    }
    case Change::Kind::kBusRead:
      // Seen after the controller's watch: a data read has moved the counter.
      if (change.where != kStatusAddress && change.where != kDataReadAddress) return false;
      Refresh();
      return true;
    case Change::Kind::kReset:
      ram_.fill(kSpace);
      shift_ = 0;
      Refresh();
      return true;
    case Change::Kind::kVtr:
      if (change.where != statusIndex_ || pending_) return false;
      Refresh();
      return true;
    case Change::Kind::kSfr:
      return false;
  }
  return false;
}

bool LcdProbe::Settle() {
  if (!pending_) return false;
  const Write write = *pending_;
  pending_.reset();
  Take(write);
  Refresh();
  return true;
}

void LcdProbe::Take(const Write& write) {
  if (write.busy) return;  // lost, as on the module
  const uint32_t state = write.status & kInterfaceStateMask;
  if (write.address == kInstructionAddress) {
    Instruction(write.value, state);
    return;
  }
  if (state != kStateReady) return;
  ram_[write.counter] = write.value;
  if ((write.status & kShiftOnWrite) != 0) {
    shift_ = (write.status & kDecrement) != 0 ? ShiftLeft(shift_) : ShiftRight(shift_);
  }
}

// What an instruction does to the display memory and the display shift;
// the counter is the controller's own answer.
void LcdProbe::Instruction(uint8_t code, uint32_t state) {
  if (state != kStateFunctionSet && state != kStateReady) return;
  if (code == kClear) {
    ram_.fill(kSpace);
    shift_ = 0;
    return;
  }
  if (state != kStateReady) return;
  if (IsHome(code)) shift_ = 0;
  if (IsDisplayShift(code)) shift_ = (code & 0x04) != 0 ? ShiftLeft(shift_) : ShiftRight(shift_);
}

void LcdProbe::Refresh() {
  display_.counter = static_cast<uint8_t>(StatusByte() & kCounterMask);
  const bool on = (Status() & kDisplayOn) != 0;
  for (int row = 0; row < 2; ++row) {
    std::string& text = display_.rows[row];
    text.clear();
    if (!on) continue;
    const int start = row == 0 ? 0 : kLine2Start;
    for (int column = 0; column < kVisibleColumns; ++column) {
      text += static_cast<char>(ram_[static_cast<std::size_t>(start + (shift_ + column) % kLineLength)]);
    }
  }
}

}  // namespace agsi::host::program
