// A simulated board for the processor's tests: a host core with the core
// attached and one assembled test program loaded, and the small helpers
// the tests read like bus scripts with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "cpu.h"
#include "intel_hex.h"
#include "simulator.h"

namespace agsi::cpu::testing {

// Flags of PSW as the tests write expected values.
inline constexpr std::uint16_t N = 0x01, C = 0x02, V = 0x04, Z = 0x08, E = 0x10;

// Where the test programs leave their results: R15 starts at kResultTop
// and each result is stored with MOV [-R15], Rw, so result i (from 0) is
// the word at kResultTop - 2 * (i + 1).
inline constexpr std::uint32_t kResultTop = 0xF800;

class Board {
 public:
  explicit Board(const std::string& program) {
    const std::string path = std::string(CPU_TEST_PROGRAMS) + "/" + program + ".hex";
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot open " + path);
    std::stringstream text;
    text << file.rdbuf();
    const intel_hex::ReadResult read = intel_hex::Read(text.str());
    if (!read.errors.empty()) throw std::runtime_error(path + ": " + read.errors.front());
    for (const intel_hex::Chunk& chunk : read.image.chunks) cpu.LoadCode(chunk.address, chunk.bytes);
    cpu.Reset();
  }

  // Runs until the program stops, at most `cycles` from now.
  Stop Run(std::uint64_t cycles = 1'000'000) { return cpu.Run(sim.Clock() + cycles); }
  // Runs and expects the usual end of a test program.
  void RunToEnd(std::uint64_t cycles = 1'000'000) {
    const Stop stop = Run(cycles);
    ASSERT_EQ(stop.reason, StopReason::kJumpToSelf) << stop.message;
  }

  std::uint16_t Reg(const std::string& name) const {
    const auto value = cpu.ReadRegister(name);
    EXPECT_TRUE(value.has_value()) << name;
    return value.value_or(0);
  }
  std::uint16_t Word(std::uint32_t address) {
    std::uint8_t bytes[2] = {};
    sim.ReadMemory(address, 2, bytes);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  std::uint16_t Result(int index) { return Word(kResultTop - 2u * static_cast<std::uint32_t>(index + 1)); }
  int ResultCount() { return static_cast<int>((kResultTop - Reg("R15")) / 2); }

  host::Simulator sim;
  Cpu cpu{sim};
};

}  // namespace agsi::cpu::testing
