// Simulated time: processor cycles at the chip's clock frequency. The host
// counts cycles; people read time. At the default 20 MHz one cycle is 50 ns,
// so the LCD's 740-cycle busy time is 37 us.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace agsi::host::program {

inline constexpr uint64_t kDefaultClockHz = 20'000'000;

// Cycles that last at least `amount` units of 1/unitsPerSecond s (rounded
// up to whole cycles: a wait is never shorter than asked).
uint64_t CyclesFor(uint64_t amount, uint64_t unitsPerSecond, uint64_t clockHz);

// "37 us", "21.3362 ms", "1.5 s": the time of a cycle count, in the largest
// unit that keeps the number at least 1, to the nanosecond.
std::string FormatTime(uint64_t cycles, uint64_t clockHz);
// The time in microseconds with three decimals (nanoseconds), for columns.
std::string FormatMicroseconds(uint64_t cycles, uint64_t clockHz);
// "20 MHz", "12.5 MHz", "32768 Hz".
std::string FormatFrequency(uint64_t clockHz);

// A frequency as given on the command line: "20000000", "20M", "20MHz",
// "12.5MHz", "32768Hz", "500k"; nullopt when it is no positive frequency.
std::optional<uint64_t> ParseFrequency(std::string_view text);

}  // namespace agsi::host::program
