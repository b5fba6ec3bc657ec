// What the host tells its observers: the trace's lines (messages go to
// standard error when nobody traces) and the change sink's values. The text
// is made here, out of the hot paths, which only test one flag.
#include <cstdio>
#include <string>

#include "hex_text.h"
#include "simulator.h"

namespace agsi::host {

void Simulator::SetTraceSink(TraceSink sink) {
  trace_ = std::move(sink);
  UpdateObserved();
}

void Simulator::SetChangeSink(ChangeSink sink) {
  changes_ = std::move(sink);
  UpdateObserved();
}

void Simulator::Trace(TraceKind kind, const std::string& text) const {
  if (trace_) {
    trace_(kind, text);
  } else if (kind == TraceKind::kMessage) {
    std::fprintf(stderr, "agsi-host: %s\n", text.c_str());
  }
}

void Simulator::ObserveBus(bool write, uint32_t address, uint8_t value) const {
  if (changes_) changes_(Change{write ? Change::Kind::kBusWrite : Change::Kind::kBusRead, address, value});
  if (Tracing()) {
    Trace(TraceKind::kBus, (write ? "write " : "read  ") + HexText(address, 6) + " = " + HexText(value, 2));
  }
}

// As many hex digits as the register is wide: "LED0 = 0x7D", "LCD_STATUS = 0x070F".
void Simulator::TraceVtrWrite(const VirtualRegister& vtr) const {
  Trace(TraceKind::kRegister, "write " + vtr.name + " = " + HexText(vtr.value, HexDigitsFor(vtr.mask)));
}

void Simulator::TraceTimerArmed(uintptr_t handle, uint32_t cycles) const {
  std::string text = "timer " + std::to_string(handle);
  if (cycles == kAgsiStopTimer) {
    text += " stopped";
  } else {
    text += " armed for " + std::to_string(cycles) + " cycles, expires at " + std::to_string(timers_.Deadline(handle));
  }
  Trace(TraceKind::kTimer, text);
}

void Simulator::TraceExpiry(uintptr_t handle) const {
  Trace(TraceKind::kTimer, "timer " + std::to_string(handle) + " expires at cycle " + std::to_string(clock_));
}

}  // namespace agsi::host
