#include "simulated_time.h"

#include <charconv>
#include <cstdio>

namespace agsi::host::program {
namespace {

__extension__ typedef unsigned __int128 Wide;  // a product of two 64-bit counts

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

uint64_t CyclesFor(uint64_t amount, uint64_t unitsPerSecond, uint64_t clockHz) {
  // amount * clockHz / unitsPerSecond, rounded up, without overflow for
  // amounts up to hours at any clock.
  const Wide product = static_cast<Wide>(amount) * clockHz;
  return static_cast<uint64_t>((product + unitsPerSecond - 1) / unitsPerSecond);
}

std::string FormatTime(uint64_t cycles, uint64_t clockHz) {
  const long double ns = Nanoseconds(cycles, clockHz);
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
  if (clockHz >= 1'000'000) return Trimmed(static_cast<long double>(clockHz) / 1e6L, 6) + " MHz";
  if (clockHz >= 1'000) return Trimmed(static_cast<long double>(clockHz) / 1e3L, 3) + " kHz";
  return std::to_string(clockHz) + " Hz";
}

std::optional<uint64_t> ParseFrequency(std::string_view text) {
  // Digits with at most one decimal point, then an optional unit.
  std::size_t end = 0;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
  const std::string_view number = text.substr(0, end);
  const std::string_view unit = text.substr(end);
  uint64_t scale = 1;
  if (unit == "k" || unit == "kHz") {
    scale = 1'000;
  } else if (unit == "M" || unit == "MHz") {
    scale = 1'000'000;
  } else if (!unit.empty() && unit != "Hz") {
    return std::nullopt;
  }
  const std::size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
  if (whole.empty() || fraction.find('.') != std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  if (std::from_chars(whole.data(), whole.data() + whole.size(), value).ptr != whole.data() + whole.size()) {
    return std::nullopt;
  }
  if (value > UINT64_MAX / scale) return std::nullopt;
  value *= scale;
  // The fraction must come to whole hertz.
  uint64_t place = scale;
  for (const char digit : fraction) {
    if (place % 10 != 0) return std::nullopt;
    place /= 10;
    value += static_cast<uint64_t>(digit - '0') * place;
  }
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace agsi::host::program
