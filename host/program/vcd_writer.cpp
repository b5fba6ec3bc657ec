#include "vcd_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "lcd_probe.h"
#include "simulator.h"

namespace agsi::host::program {
namespace {

using Wide = WideCount;

constexpr uint64_t kFemtosecondsPerSecond = 1'000'000'000'000'000;

// VCD's units from the largest down.
struct Unit {
  const char* name;
  uint64_t femtoseconds;
};
constexpr Unit kUnits[] = {
    {"100 s", 100'000'000'000'000'000}, {"10 s", 10'000'000'000'000'000}, {"1 s", 1'000'000'000'000'000},
    {"100 ms", 100'000'000'000'000},    {"10 ms", 10'000'000'000'000},    {"1 ms", 1'000'000'000'000},
    {"100 us", 100'000'000'000},        {"10 us", 10'000'000'000},        {"1 us", 1'000'000'000},
    {"100 ns", 100'000'000},            {"10 ns", 10'000'000},            {"1 ns", 1'000'000},
    {"100 ps", 100'000},                {"10 ps", 10'000},                {"1 ps", 1'000},
    {"100 fs", 100},                    {"10 fs", 10},                    {"1 fs", 1}};
constexpr std::size_t kPicosecond = 14;  // the unit of a clock whose cycle is no whole number of any

// A cycle's time in units of `femtoseconds`, rounded; nullopt past 64 bits.
std::optional<uint64_t> Units(uint64_t cycle, uint64_t clockHz, uint64_t femtoseconds) {
  const Wide time = (static_cast<Wide>(cycle) * kFemtosecondsPerSecond / clockHz + femtoseconds / 2) / femtoseconds;
  if (time > UINT64_MAX) return std::nullopt;
  return static_cast<uint64_t>(time);
}

// Identifier codes: printable characters from '!' on, as short as can be.
std::string CodeOf(std::size_t index) {
  std::string code;
  do {
    code += static_cast<char>('!' + index % 94);
    index /= 94;
  } while (index > 0);
  return code;
}

std::string Binary(uint64_t value, int width) {
  std::string bits;
  for (int bit = width - 1; bit >= 0; --bit) bits += ((value >> bit) & 1u) != 0 ? '1' : '0';
  // Leading zeros may go; one digit stays.
  const std::size_t first = bits.find('1');
  return first == std::string::npos ? "0" : bits.substr(first);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
  return text;
}

}  // namespace

VcdTimescale TimescaleFor(uint64_t clockHz, std::optional<uint64_t> lastCycle) {
  std::size_t unit = kPicosecond;
  for (std::size_t i = 0; i < std::size(kUnits); ++i) {
    if (kFemtosecondsPerSecond % (static_cast<Wide>(clockHz) * kUnits[i].femtoseconds) == 0) {
      unit = i;
      break;
    }
  }
  while (lastCycle && unit > 0 && !Units(*lastCycle, clockHz, kUnits[unit].femtoseconds)) --unit;
  return {kUnits[unit].name, kUnits[unit].femtoseconds};
}

std::string VcdString(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      text += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
  }
  return text;
}

VcdWriter::VcdWriter(Simulator& simulator, VcdOutput output, uint64_t clockHz)
    : simulator_(simulator),
      output_(std::move(output)),
      clockHz_(clockHz),
      timescale_(TimescaleFor(clockHz, output_.selection.lastCycle)) {}

VcdWriter::~VcdWriter() {
  if (file_ != nullptr) Finish();
}

std::size_t VcdWriter::AddSignal(const std::string& scope, const std::string& name, int width, uint64_t value) {
  if (!SignalSelected(output_.selection.patterns, scope + "." + name)) return kNone;
  signals_.push_back(Signal{scope, name, width, CodeOf(signals_.size()), value, {}});
  return signals_.size() - 1;
}

bool VcdWriter::Start() {
  for (const VirtualRegister& vtr : simulator_.Vtrs()) {
    vtrSignals_.push_back(AddSignal("vtr", vtr.name, std::popcount(vtr.mask), vtr.value));
  }
  for (const ChipRegister& sfr : simulator_.Sfrs()) {
    sfrSignals_.emplace_back(sfr.address, AddSignal("sfr", sfr.name, 16, sfr.value));
  }
  address_ = AddSignal("bus", "address", 24, 0);
  data_ = AddSignal("bus", "data", 8, 0);
  read_ = AddSignal("bus", "read", 1, 0);
  write_ = AddSignal("bus", "write", 1, 0);
  if (std::unique_ptr<LcdProbe> lcd = LcdProbe::Find(simulator_)) {
    lcdRows_[0] = AddSignal("lcd", "row1", 0, 0);
    lcdRows_[1] = AddSignal("lcd", "row2", 0, 0);
    lcdCounter_ = AddSignal("lcd", "counter", 7, 0);
    if (lcdRows_[0] != kNone || lcdRows_[1] != kNone || lcdCounter_ != kNone) lcd_ = std::move(lcd);
  }
  if (signals_.empty()) {
    error_ = "--vcd-signals " + Joined(output_.selection.patterns) +
             " selects no signal (the signals are vtr.*, sfr.*, bus.* and, with the LCD, lcd.*)";
    return false;
  }
  file_ = std::fopen(output_.c_str(), "w");
  if (file_ == nullptr) {
    error_ = "cannot write the VCD file " + output_ + ": " + std::strerror(errno);
    return false;
  }
  if (lcd_) SetLcdSignals();
  WriteHeader();
  lastClock_ = simulator_.Clock();
  cycle_ = RunCycle();
  AdvanceTo(cycle_);
  simulator_.SetChangeSink([this](const Change& change) { Record(change); });
  CheckWritten();
  return error_.empty();
}

void VcdWriter::WriteHeader() {
  std::fprintf(file_, "$comment agsi-host: the simulated 80C166 at %llu Hz $end\n",
               static_cast<unsigned long long>(clockHz_));
  const VcdSelection& selection = output_.selection;
  if (!selection.patterns.empty()) std::fprintf(file_, "$comment signals %s $end\n", Joined(selection.patterns).c_str());
  if (selection.fromCycle != 0 || selection.toCycle) {
    std::fprintf(file_, "$comment from cycle %llu%s%s $end\n", static_cast<unsigned long long>(selection.fromCycle),
                 selection.toCycle ? " to cycle " : "",
                 selection.toCycle ? std::to_string(*selection.toCycle).c_str() : "");
  }
  std::fprintf(file_, "$timescale %s $end\n$scope module chip $end\n", timescale_.unit.c_str());
  std::string scope;
  for (const Signal& signal : signals_) {
    if (signal.scope != scope) {
      if (!scope.empty()) std::fprintf(file_, "$upscope $end\n");
      scope = signal.scope;
      std::fprintf(file_, "$scope module %s $end\n", scope.c_str());
    }
    if (signal.width == 0) {
      std::fprintf(file_, "$var string 1 %s %s $end\n", signal.code.c_str(), signal.name.c_str());
    } else {
      std::fprintf(file_, "$var wire %d %s %s $end\n", signal.width, signal.code.c_str(), signal.name.c_str());
    }
  }
  std::fprintf(file_, "$upscope $end\n$upscope $end\n$enddefinitions $end\n");
}

// Cycles since the run began, counted on across resets of the chip.
uint64_t VcdWriter::RunCycle() {
  const uint64_t clock = simulator_.Clock();
  // The chip's clock went back to 0 with a reset: the run goes on from the
  // last cycle seen before it.
  if (clock < lastClock_) cycleBase_ = lastClock_ > UINT64_MAX - cycleBase_ ? UINT64_MAX : cycleBase_ + lastClock_;
  lastClock_ = clock;
  return clock > UINT64_MAX - cycleBase_ ? UINT64_MAX : cycleBase_ + clock;
}

std::optional<uint64_t> VcdWriter::TimeOf(uint64_t cycle) const {
  return Units(cycle, clockHz_, timescale_.femtoseconds);
}

// Moves the dump's time on to a run cycle: the strobes fall on the way,
// the stretch begins (every value as it stands, at its first cycle) or
// ends. False once the dump takes no more.
bool VcdWriter::AdvanceTo(uint64_t cycle) {
  if (ended_) return false;
  const VcdSelection& selection = output_.selection;
  if (strobeFall_ && *strobeFall_ <= cycle) {
    const uint64_t fall = std::max(*strobeFall_, cycle_);
    strobeFall_.reset();
    if (!AdvanceTo(fall)) return false;
    Set(read_, 0);
    Set(write_, 0);
  }
  if (!started_) {
    cycle_ = cycle;
    if (cycle < selection.fromCycle) return true;  // values are kept, not written
    cycle_ = selection.fromCycle;
    const std::optional<uint64_t> time = TimeOf(cycle_);
    if (!time) {
      EndDump(cycle_, "its first cycle");
      return false;
    }
    started_ = true;
    time_ = *time;
    WriteTime();
    std::fprintf(file_, "$dumpvars\n");
    for (const Signal& signal : signals_) WriteValue(signal);
    std::fprintf(file_, "$end\n");
  }
  if (selection.toCycle && cycle > *selection.toCycle) {
    AdvanceTo(*selection.toCycle);
    WriteTime();  // the stretch's last time
    ended_ = true;
    return false;
  }
  if (cycle == cycle_) return true;
  const std::optional<uint64_t> time = TimeOf(cycle);
  if (!time) {
    EndDump(cycle_, "cycle " + std::to_string(cycle));
    return false;
  }
  cycle_ = cycle;
  time_ = *time;
  return true;
}

// The time of the values that follow, once, where it moved on. A clock so
// fast that a cycle rounds to no unit keeps the times in order.
void VcdWriter::WriteTime() {
  if (timeWritten_ && time_ <= lastTimeWritten_) return;
  std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(time_));
  timeWritten_ = true;
  lastTimeWritten_ = time_;
}

// The run goes on past what the dump's times count: it says so and ends.
void VcdWriter::EndDump(uint64_t cycle, const std::string& where) {
  if (started_) WriteTime();
  std::fprintf(file_,
               "$comment the dump ends at cycle %llu: the time of %s passes what 64 bits count in units of %s "
               "$end\n",
               static_cast<unsigned long long>(cycle), where.c_str(), timescale_.unit.c_str());
  ended_ = true;
}

void VcdWriter::Set(std::size_t index, uint64_t value) {
  if (index == kNone) return;
  Signal& signal = signals_[index];
  if (signal.value == value) return;
  signal.value = value;
  if (Recording()) WriteValue(signal);
}

void VcdWriter::SetText(std::size_t index, const std::string& text) {
  if (index == kNone) return;
  Signal& signal = signals_[index];
  if (signal.text == text) return;
  signal.text = text;
  if (Recording()) WriteValue(signal);
}

void VcdWriter::SetLcdSignals() {
  const LcdProbe::Display& display = lcd_->Current();
  SetText(lcdRows_[0], display.rows[0]);
  SetText(lcdRows_[1], display.rows[1]);
  Set(lcdCounter_, display.counter);
}

void VcdWriter::WriteValue(const Signal& signal) {
  WriteTime();
  if (signal.width == 0) {
    std::fprintf(file_, "s%s %s\n", VcdString(signal.text).c_str(), signal.code.c_str());
  } else if (signal.width == 1) {
    std::fprintf(file_, "%c%s\n", (signal.value & 1u) != 0 ? '1' : '0', signal.code.c_str());
  } else {
    std::fprintf(file_, "b%s %s\n", Binary(signal.value, signal.width).c_str(), signal.code.c_str());
  }
}

void VcdWriter::Record(const Change& change) {
  if (file_ == nullptr || ended_) return;
  // A write the LCD took shows at the time of its access, before the clock
  // of this change.
  if (lcd_ && lcd_->Before(change)) SetLcdSignals();
  if (!AdvanceTo(RunCycle())) return;
  switch (change.kind) {
    case Change::Kind::kVtr:
      if (change.where < vtrSignals_.size()) Set(vtrSignals_[change.where], change.value);
      break;
    case Change::Kind::kSfr:
      for (const auto& [address, signal] : sfrSignals_) {
        if (address == change.where) Set(signal, change.value);
      }
      break;
    case Change::Kind::kBusRead:
    case Change::Kind::kBusWrite: {
      const bool write = change.kind == Change::Kind::kBusWrite;
      // Two accesses in one instant (the two bytes of a word access) show
      // as one strobe with the second byte.
      Set(address_, change.where);
      Set(data_, change.value);
      Set(write ? write_ : read_, 1);
      if (cycle_ < UINT64_MAX) strobeFall_ = cycle_ + 1;
      break;
    }
    case Change::Kind::kReset:
      break;
  }
  if (lcd_ && lcd_->After(change)) SetLcdSignals();
  CheckWritten();
}

// The first failed write stops the dump; its reason is kept for the end.
void VcdWriter::CheckWritten() {
  if (error_.empty() && std::ferror(file_) != 0) {
    error_ = "cannot write the VCD file " + output_ + ": " + std::strerror(errno);
    ended_ = true;
  }
}

void VcdWriter::Probe(std::size_t probe, uint64_t value) {
  if (file_ == nullptr || ended_ || probe >= signals_.size()) return;
  if (!AdvanceTo(RunCycle())) return;
  Set(probe, value);
  CheckWritten();
}

bool VcdWriter::Finish() {
  if (file_ == nullptr) return error_.empty();
  simulator_.SetChangeSink(nullptr);
  if (lcd_ && lcd_->Settle()) SetLcdSignals();
  uint64_t end = RunCycle();
  // The strobes of the last access fall before the dump ends.
  if (strobeFall_ && *strobeFall_ > end) end = *strobeFall_;
  AdvanceTo(end);
  // The dump's last time: how long the run (or its stretch) lasted.
  if (started_ && !ended_) WriteTime();
  if (!started_ && !ended_) {
    std::fprintf(file_, "$comment the run ended at cycle %llu, before cycle %llu where the dump was to begin $end\n",
                 static_cast<unsigned long long>(end), static_cast<unsigned long long>(output_.selection.fromCycle));
  }
  CheckWritten();
  if (std::fflush(file_) != 0 && error_.empty()) {
    error_ = "cannot write the VCD file " + output_ + ": " + std::strerror(errno);
  }
  if (std::fclose(file_) != 0 && error_.empty()) {
    error_ = "cannot write the VCD file " + output_ + ": " + std::strerror(errno);
  }
  file_ = nullptr;
  return error_.empty();
}

}  // namespace agsi::host::program
