// The run's waveforms as a Value Change Dump (IEEE 1364 VCD) over simulated
// time: every virtual register at its width, every chip register (the
// program's and the plug-ins' writes), the program's bus accesses as
// address, data and read and write strobes (a strobe is high for the first
// cycle of its access), and, with Glyphpane loaded, the LCD's two visible
// rows as strings and its address counter (lcd_probe.h). The user's
// patterns choose among the signals, and --vcd-from/--vcd-to the stretch of
// the run (VcdSelection).
//
// The timescale follows the clock: the largest VCD unit (1, 10 or 100 of
// s, ms, us, ns, ps, fs) in which one cycle is a whole number, e.g. 10 ns
// at 20 MHz (a cycle is 5 units); 1 ps, rounded, for a clock that has none.
// When the run's last cycle is known (--vcd-to or --cycles), the unit is
// made coarser where needed so that it fits the dump's 64-bit times; where
// a run goes on past what 64 bits count in the unit, the dump ends there
// with a comment that says so. A reset of the chip sets its clock back to
// 0; the dump's time (the run's cycles) goes on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcd_selection.h"

namespace agsi::host {
class Simulator;
struct Change;
}  // namespace agsi::host

namespace agsi::host::program {

class LcdProbe;

struct VcdTimescale {
  std::string unit;       // "10 ns"
  uint64_t femtoseconds;  // of one unit
};
// The timescale for a clock (see above); with `lastCycle`, one in which
// that cycle's time fits 64 bits.
VcdTimescale TimescaleFor(uint64_t clockHz, std::optional<uint64_t> lastCycle = std::nullopt);

// A string value as VCD writes it: bytes outside printable ASCII, and the
// backslash, as \xHH.
std::string VcdString(const std::string& bytes);

class VcdWriter {
 public:
  VcdWriter(Simulator& simulator, VcdOutput output, uint64_t clockHz);
  ~VcdWriter();
  VcdWriter(const VcdWriter&) = delete;
  VcdWriter& operator=(const VcdWriter&) = delete;

  // A signal of the host's own beside the simulator's (the processor's
  // program counter, "cpu" "ip"); before Start. Its index for Probe.
  std::size_t AddProbe(const std::string& scope, const std::string& name, int width, uint64_t value) {
    return AddSignal(scope, name, width, value);
  }
  // The probe's value from the simulator's present clock on.
  void Probe(std::size_t probe, uint64_t value);

  // Writes the header and the values at the start, and records from here
  // on; false with Error() when the file cannot be written or the patterns
  // select no signal.
  bool Start();
  // Ends the dump at the present clock and closes the file; false with
  // Error() when writing failed.
  bool Finish();
  const std::string& Error() const { return error_; }

 private:
  struct Signal {
    std::string scope;
    std::string name;
    int width;  // 0: a string
    std::string code;
    uint64_t value;
    std::string text;
  };
  static constexpr std::size_t kNone = SIZE_MAX;  // a signal not recorded

  void Record(const Change& change);
  std::size_t AddSignal(const std::string& scope, const std::string& name, int width, uint64_t value);
  void Set(std::size_t signal, uint64_t value);
  void SetText(std::size_t signal, const std::string& text);
  void SetLcdSignals();
  void WriteHeader();
  void WriteValues();
  bool AdvanceTo(uint64_t cycle);
  uint64_t RunCycle();
  std::optional<uint64_t> TimeOf(uint64_t cycle) const;
  void WriteValue(const Signal& signal);
  void WriteTime();
  bool Recording() const { return started_ && !ended_; }
  void EndDump(uint64_t cycle, const std::string& where);
  void CheckWritten();

  Simulator& simulator_;
  VcdOutput output_;
  uint64_t clockHz_;
  VcdTimescale timescale_;
  std::FILE* file_ = nullptr;
  std::string error_;
  std::vector<Signal> signals_;
  std::vector<std::size_t> vtrSignals_;                       // by virtual register index
  std::vector<std::pair<uint32_t, std::size_t>> sfrSignals_;  // chip register address, signal
  std::size_t address_ = kNone, data_ = kNone, read_ = kNone, write_ = kNone;
  std::unique_ptr<LcdProbe> lcd_;
  std::size_t lcdRows_[2] = {kNone, kNone};
  std::size_t lcdCounter_ = kNone;
  bool started_ = false;  // the stretch has begun: values are written
  bool ended_ = false;    // the stretch is over, or the dump was cut
  uint64_t cycle_ = 0;        // the dump's present run cycle
  uint64_t time_ = 0;         // and its time in units
  uint64_t lastTimeWritten_ = 0;
  bool timeWritten_ = false;
  uint64_t cycleBase_ = 0;    // run cycles at the chip's cycle 0 since the last reset
  uint64_t lastClock_ = 0;
  std::optional<uint64_t> strobeFall_;  // the run cycle at which the high strobes fall
};

}  // namespace agsi::host::program
