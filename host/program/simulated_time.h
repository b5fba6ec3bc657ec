// Simulated time: processor cycles at the chip's clock frequency. The host
// counts cycles; people read time. At the default 20 MHz one cycle is 50 ns,
// so the LCD's 740-cycle busy time is 37 us.
#pragma once

#include <cstdint>
#include <string>

namespace agsi::host::program {

inline constexpr uint64_t kDefaultClockHz = 20'000'000;

// "37 us", "21.3362 ms", "1.5 s": the time of a cycle count, in the largest
// unit that keeps the number at least 1, to the nanosecond ("0 ns", and
// "500 ps" below a nanosecond). The one way the program shows a time.
std::string FormatTime(uint64_t cycles, uint64_t clockHz);
// The time in microseconds with three decimals (nanoseconds), for columns.
std::string FormatMicroseconds(uint64_t cycles, uint64_t clockHz);
// "20 MHz", "12.5 MHz", "1 GHz", "32768 Hz".
std::string FormatFrequency(uint64_t clockHz);

}  // namespace agsi::host::program
