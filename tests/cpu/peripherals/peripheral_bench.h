// A stand-in for the processor core around the peripheral models: it
// writes and reads registers by their names at given cycles, brings the
// models up to a cycle as the core's run loop does, and records what they
// ask for (interrupt requests, resets) and what they put out (console
// bytes, reports).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals.h"

namespace agsi::cpu::peripherals::testing {

struct Request {
  std::string name;  // the xxIC register's name, or "reset" for the watchdog's
  std::uint64_t cycle;
  bool operator==(const Request&) const = default;
};

inline void PrintTo(const Request& r, std::ostream* os) { *os << r.name << "@" << r.cycle; }

struct SentByte {
  std::uint8_t byte;
  std::uint64_t cycle;
  bool operator==(const SentByte&) const = default;
};

inline void PrintTo(const SentByte& b, std::ostream* os) {
  *os << "0x" << std::hex << unsigned{b.byte} << std::dec << "@" << b.cycle;
}

class Bench : public InterruptSink, public OutputSink {
 public:
  Bench() : peripherals(*this) { peripherals.Reset(0); }
  virtual ~Bench() = default;
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // ---- as the core accesses registers ----
  void Write(std::string_view reg, std::uint16_t value, std::uint64_t cycle) {
    peripherals.Write(RegisterAddress(reg), value, cycle);
  }
  std::uint16_t Read(std::string_view reg, std::uint64_t cycle) {
    return peripherals.Read(RegisterAddress(reg), cycle);
  }
  // ---- as the core's run loop reaches a cycle ----
  void RunUntil(std::uint64_t cycle) { peripherals.RunUntil(cycle, *this); }
  std::uint64_t NextEvent() const { return peripherals.NextEvent(); }

  // Requests delivered so far, and forgets them.
  std::vector<Request> TakeRequests() {
    std::vector<Request> taken;
    taken.swap(requests);
    return taken;
  }
  std::string ConsoleText() const {
    std::string text;
    for (const SentByte& b : console) text.push_back(static_cast<char>(b.byte));
    return text;
  }
  bool Reported(std::string_view fragment) const {
    for (const std::string& r : reports) {
      if (r.find(fragment) != std::string::npos) return true;
    }
    return false;
  }

  // InterruptSink
  void RequestInterrupt(std::uint16_t controlAddress, std::uint64_t cycle) override {
    requests.push_back({NameOf(controlAddress), cycle});
  }
  void RequestWatchdogReset(std::uint64_t cycle) override {
    requests.push_back({"reset", cycle});
    if (resetOnWatchdog) peripherals.Reset(cycle, ResetSource::kWatchdog);  // as the core does
  }
  // OutputSink
  void ConsoleByte(std::uint8_t byte, std::uint64_t cycle) override { console.push_back({byte, cycle}); }
  void Report(std::string_view message, std::uint64_t) override { reports.emplace_back(message); }

  Peripherals peripherals;
  std::vector<Request> requests;
  std::vector<SentByte> console;
  std::vector<std::string> reports;
  bool resetOnWatchdog = false;

 private:
  static std::string NameOf(std::uint16_t controlAddress) {
    for (std::string_view name : {"T2IC", "T3IC", "T4IC", "S0TIC", "S0TBIC"}) {
      if (RegisterAddress(name) == controlAddress) return std::string(name);
    }
    return "unknown " + std::to_string(controlAddress);
  }
};

// A bench whose watchdog is switched off by DISWDT at reset, as test
// programs of the timers and the serial port do, so that only the model
// under test has events.
class QuietBench : public Bench {
 public:
  QuietBench() { EXPECT_TRUE(peripherals.DisableWatchdog(0)); }
};

}  // namespace agsi::cpu::peripherals::testing
