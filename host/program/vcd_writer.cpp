#include "vcd_writer.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include "simulator.h"

namespace agsi::host::program {
namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr uint64_t kFemtosecondsPerSecond = 1'000'000'000'000'000;

// VCD's units from the largest down.
struct Unit {
  const char* name;
  uint64_t femtoseconds;
};
constexpr Unit kUnits[] = {{"100 ms", 100'000'000'000'000}, {"10 ms", 10'000'000'000'000}, {"1 ms", 1'000'000'000'000},
                           {"100 us", 100'000'000'000},     {"10 us", 10'000'000'000},     {"1 us", 1'000'000'000},
                           {"100 ns", 100'000'000},         {"10 ns", 10'000'000},         {"1 ns", 1'000'000},
                           {"100 ps", 100'000},             {"10 ps", 10'000},             {"1 ps", 1'000},
                           {"100 fs", 100},                 {"10 fs", 10},                 {"1 fs", 1}};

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

}  // namespace

VcdTimescale TimescaleFor(uint64_t clockHz) {
  for (const Unit& unit : kUnits) {
    if (kFemtosecondsPerSecond % (static_cast<Wide>(clockHz) * unit.femtoseconds) == 0) {
      return {unit.name, unit.femtoseconds};
    }
  }
  return {"1 ps", 1'000};
}

VcdWriter::VcdWriter(Simulator& simulator, std::string path, uint64_t clockHz)
    : simulator_(simulator), path_(std::move(path)), clockHz_(clockHz), timescale_(TimescaleFor(clockHz)) {}

VcdWriter::~VcdWriter() {
  if (file_ != nullptr) Finish();
}

std::size_t VcdWriter::AddSignal(const std::string& scope, const std::string& name, int width, uint64_t value) {
  signals_.push_back(Signal{scope, name, width, CodeOf(signals_.size()), value, false});
  return signals_.size() - 1;
}

bool VcdWriter::Start() {
  file_ = std::fopen(path_.c_str(), "w");
  if (file_ == nullptr) {
    error_ = "cannot write the VCD file " + path_ + ": " + std::strerror(errno);
    return false;
  }
  const auto& vtrs = simulator_.Vtrs();
  for (const VirtualRegister& vtr : vtrs) {
    vtrSignals_.push_back(AddSignal("vtr", vtr.name, std::popcount(vtr.mask), vtr.value));
  }
  for (const ChipRegister& sfr : simulator_.Sfrs()) {
    sfrSignals_.emplace_back(sfr.address, AddSignal("sfr", sfr.name, 16, sfr.value));
  }
  address_ = AddSignal("bus", "address", 24, 0);
  data_ = AddSignal("bus", "data", 8, 0);
  read_ = AddSignal("bus", "read", 1, 0);
  write_ = AddSignal("bus", "write", 1, 0);

  std::fprintf(file_, "$comment agsi-host: the simulated 80C166 at %llu Hz $end\n$timescale %s $end\n",
               static_cast<unsigned long long>(clockHz_), timescale_.unit.c_str());
  std::fprintf(file_, "$scope module chip $end\n");
  std::string scope;
  for (const Signal& signal : signals_) {
    if (signal.scope != scope) {
      if (!scope.empty()) std::fprintf(file_, "$upscope $end\n");
      scope = signal.scope;
      std::fprintf(file_, "$scope module %s $end\n", scope.c_str());
    }
    std::fprintf(file_, "$var wire %d %s %s $end\n", signal.width, signal.code.c_str(), signal.name.c_str());
  }
  std::fprintf(file_, "$upscope $end\n$upscope $end\n$enddefinitions $end\n");
  lastClock_ = simulator_.Clock();
  clockBase_ = 0;
  time_ = TimeOfClock();
  std::fprintf(file_, "#%llu\n$dumpvars\n", static_cast<unsigned long long>(time_));
  for (Signal& signal : signals_) {
    WriteValue(signal);
    signal.written = true;
  }
  std::fprintf(file_, "$end\n");
  simulator_.SetChangeSink([this](const Change& change) { Record(change); });
  return true;
}

uint64_t VcdWriter::TimeOfClock() {
  const uint64_t clock = simulator_.Clock();
  // The chip's clock went back to 0 with a reset: the dump goes on from
  // where it was.
  if (clock < lastClock_) clockBase_ = time_;
  lastClock_ = clock;
  const Wide femtoseconds = static_cast<Wide>(clock) * kFemtosecondsPerSecond / clockHz_;
  return clockBase_ + static_cast<uint64_t>((femtoseconds + timescale_.femtoseconds / 2) / timescale_.femtoseconds);
}

void VcdWriter::AdvanceTo(uint64_t time) {
  // The strobes of the last access fall first, a cycle after they rose.
  if (strobeFall_ != 0 && strobeFall_ <= time) {
    const uint64_t fall = std::max(strobeFall_, time_);
    strobeFall_ = 0;
    if (fall != time_) std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(fall));
    time_ = fall;
    Set(read_, 0);
    Set(write_, 0);
  }
  if (time != time_) {
    std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(time));
    time_ = time;
  }
}

void VcdWriter::Set(std::size_t index, uint64_t value) {
  Signal& signal = signals_[index];
  if (signal.value == value) return;
  signal.value = value;
  WriteValue(signal);
}

void VcdWriter::WriteValue(const Signal& signal) {
  if (signal.width == 1) {
    std::fprintf(file_, "%c%s\n", (signal.value & 1u) != 0 ? '1' : '0', signal.code.c_str());
  } else {
    std::fprintf(file_, "b%s %s\n", Binary(signal.value, signal.width).c_str(), signal.code.c_str());
  }
}

void VcdWriter::Record(const Change& change) {
  if (file_ == nullptr) return;
  const uint64_t now = TimeOfClock();
  AdvanceTo(now);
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
      const Wide cycle = (static_cast<Wide>(kFemtosecondsPerSecond) / clockHz_ + timescale_.femtoseconds / 2) /
                         timescale_.femtoseconds;
      strobeFall_ = now + std::max<uint64_t>(1, static_cast<uint64_t>(cycle));
      break;
    }
  }
}

void VcdWriter::Probe(std::size_t probe, uint64_t value) {
  if (file_ == nullptr || probe >= signals_.size()) return;
  AdvanceTo(TimeOfClock());
  Set(probe, value);
}

bool VcdWriter::Finish() {
  if (file_ == nullptr) return error_.empty();
  simulator_.SetChangeSink(nullptr);
  const uint64_t end = TimeOfClock();
  if (strobeFall_ != 0) AdvanceTo(strobeFall_);
  if (end > time_) AdvanceTo(end);
  const bool written = std::ferror(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed) error_ = "cannot write the VCD file " + path_;
  return error_.empty();
}

}  // namespace agsi::host::program
