// Every time value that the host takes from the command line or a script
// goes through one checked conversion here: frequencies, cycle counts,
// moments of simulated time, real-time limits. A value that does not fit
// what it feeds (the clock's range, a script's integers, the event loop's
// timers) is refused, never wrapped or cut.
//
// The ranges, and why:
// - The clock counts to Simulator::kLastCycle (2^63 - 1), so that clock()
//   and every cycle count a script sees are exact Lua integers. Lua's
//   integers are signed 64-bit; a float would show values past 2^53
//   inexactly, so larger values are refused instead of shown as floats.
// - The clock frequency is at most kMaxClockHz (2^63 - 1 Hz) for the same
//   reason: CLOCK_HZ is an exact integer.
// - Real-time waits (sleep, --timeout) are at most kMaxRealTimeMs
//   (2^31 - 1 ms, 24.8 days): the event loop's timers count milliseconds
//   in a signed 32-bit number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "simulator.h"

namespace agsi::host::program {

inline constexpr uint64_t kMaxClockHz = INT64_MAX;
inline constexpr uint64_t kMaxRealTimeMs = INT32_MAX;

// What the error of a bad --clock names.
inline constexpr char kFrequencyForms[] =
    "a frequency in Hz from 1 to 9223372036854775807, as 20000000, 20MHz, 12.5M, 500k, 1GHz or 1e6 "
    "(units Hz, k, kHz, M, MHz, G, GHz in any case)";

// A frequency: "20000000", "20MHz", "20mhz", "12.5M", "500k", "1G", "1GHz",
// "32768Hz", "1e6"; whole hertz from 1 to kMaxClockHz, else nullopt.
std::optional<uint64_t> ParseFrequency(std::string_view text);

// What the errors of a bad --cycles and --timeout name.
inline constexpr char kCycleCountForms[] =
    "a cycle count from 0 to 9223372036854775807, as 250000, 0x3D090, 1e6, 100k or 2.5M";
inline constexpr char kTimeoutForms[] = "a number of seconds above 0 and at most 2147483 (24.8 days), as 3, 0.5 or 1e2";

// A cycle count: "250000", "0x3D090", "1e6", "100k", "2.5M", "1G" (k, M, G
// in any case); whole cycles up to Simulator::kLastCycle, else nullopt.
std::optional<uint64_t> ParseCycleCount(std::string_view text);

// A moment of simulated time since the start of the run, as cycles or as a
// time ("10ms", "1.5s", "37us", "250ns", "100ps", any case).
__extension__ typedef unsigned __int128 WideCount;  // products of two 64-bit counts
struct TimeInFemtoseconds {
  WideCount femtoseconds;
};
using SimulatedMoment = std::variant<uint64_t, TimeInFemtoseconds>;
inline constexpr char kMomentForms[] = "a cycle (100000, 1e6, 250k) or a time (10ms, 2.5us, 1s)";
std::optional<SimulatedMoment> ParseSimulatedMoment(std::string_view text);
// The first cycle at or after the moment at the clock frequency; nullopt
// past Simulator::kLastCycle.
std::optional<uint64_t> CycleOf(const SimulatedMoment& moment, uint64_t clockHz);

// Cycles that last at least `amount` units of 1/unitsPerSecond s (rounded
// up to whole cycles: a wait is never shorter than asked); nullopt when
// they pass Simulator::kLastCycle.
std::optional<uint64_t> CyclesFor(uint64_t amount, uint64_t unitsPerSecond, uint64_t clockHz);

// A real-time limit in seconds ("3", "0.5", "1e2"), rounded up to whole
// milliseconds: above 0 and at most kMaxRealTimeMs, else nullopt.
std::optional<uint64_t> ParseSecondsAsMilliseconds(std::string_view text);

}  // namespace agsi::host::program
