#include "simulated_time.h"

#include <cstdio>

namespace agsi::host::program {
namespace {

// Nanoseconds of a cycle count, exact for any count a run reaches.
long double Nanoseconds(uint64_t cycles, uint64_t clockHz) {
  return static_cast<long double>(cycles) * 1e9L / static_cast<long double>(clockHz);
}

// A number with up to `decimals` decimals, trailing zeros dropped.
std::string Trimmed(long double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lf", decimals, value);
  std::string shown = text;
  if (shown.find('.') != std::string::npos) {
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
  }
  return shown;
}

}  // namespace

std::string FormatTime(uint64_t cycles, uint64_t clockHz) {
  const long double ns = Nanoseconds(cycles, clockHz);
  // Zero reads "0 ns" wherever it shows (the report, the main window); a
  // cycle of a clock above 1 GHz in picoseconds.
  if (ns > 0 && ns < 1) return Trimmed(ns * 1e3L, 3) + " ps";
  if (ns < 1e3L) return Trimmed(ns, 1) + " ns";
  if (ns < 1e6L) return Trimmed(ns / 1e3L, 3) + " us";
  if (ns < 1e9L) return Trimmed(ns / 1e6L, 6) + " ms";
  return Trimmed(ns / 1e9L, 9) + " s";
}

std::string FormatMicroseconds(uint64_t cycles, uint64_t clockHz) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3Lf us", Nanoseconds(cycles, clockHz) / 1e3L);
  return text;
}

std::string FormatFrequency(uint64_t clockHz) {
  if (clockHz >= 1'000'000'000) return Trimmed(static_cast<long double>(clockHz) / 1e9L, 9) + " GHz";
  if (clockHz >= 1'000'000) return Trimmed(static_cast<long double>(clockHz) / 1e6L, 6) + " MHz";
  if (clockHz >= 1'000) return Trimmed(static_cast<long double>(clockHz) / 1e3L, 3) + " kHz";
  return std::to_string(clockHz) + " Hz";
}

}  // namespace agsi::host::program
