// The run's waveforms as a Value Change Dump (IEEE 1364 VCD) over simulated
// time: every virtual register at its width, every chip register (the
// program's and the plug-ins' writes), and the program's bus accesses as
// address, data and read and write strobes. A strobe is high for the first
// cycle of its access.
//
// The timescale follows the clock: the largest VCD unit (1, 10 or 100 of
// s, ms, us, ns, ps, fs) in which one cycle is a whole number, e.g. 10 ns
// at 20 MHz (a cycle is 5 units); 1 ps, rounded, for a clock that has none.
// A reset of the chip sets its clock back to 0; the dump's time goes on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace agsi::host {
class Simulator;
struct Change;
}  // namespace agsi::host

namespace agsi::host::program {

struct VcdTimescale {
  std::string unit;       // "10 ns"
  uint64_t femtoseconds;  // of one unit
};
// The timescale for a clock (see above).
VcdTimescale TimescaleFor(uint64_t clockHz);

class VcdWriter {
 public:
  VcdWriter(Simulator& simulator, std::string path, uint64_t clockHz);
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
  // on; false with Error() when the file cannot be written.
  bool Start();
  // Ends the dump at the present clock and closes the file; false with
  // Error() when writing failed.
  bool Finish();
  const std::string& Error() const { return error_; }

 private:
  struct Signal {
    std::string scope;
    std::string name;
    int width;
    std::string code;
    uint64_t value;
    bool written;
  };

  void Record(const Change& change);
  std::size_t AddSignal(const std::string& scope, const std::string& name, int width, uint64_t value);
  void Set(std::size_t signal, uint64_t value);
  void AdvanceTo(uint64_t time);
  uint64_t TimeOfClock();
  void WriteValue(const Signal& signal);

  Simulator& simulator_;
  std::string path_;
  uint64_t clockHz_;
  VcdTimescale timescale_;
  std::FILE* file_ = nullptr;
  std::string error_;
  std::vector<Signal> signals_;
  std::vector<std::size_t> vtrSignals_;                       // by virtual register index
  std::vector<std::pair<uint32_t, std::size_t>> sfrSignals_;  // chip register address, signal
  std::size_t address_ = 0, data_ = 0, read_ = 0, write_ = 0;
  uint64_t time_ = 0;        // of the last change written
  uint64_t clockBase_ = 0;   // dump time of the chip's cycle 0 since the last reset
  uint64_t lastClock_ = 0;
  uint64_t strobeFall_ = 0;  // when the high strobes fall; 0: none high
};

}  // namespace agsi::host::program
