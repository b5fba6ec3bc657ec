#include "time_values.h"

#include <cctype>
#include <charconv>
#include <string>

namespace agsi::host::program {
namespace {

using Wide = WideCount;

constexpr Wide kFemtosecondsPerSecond = 1'000'000'000'000'000;
constexpr int kMaxExponent = 400;  // beyond it every value is out of range or zero

// A decimal number as written: significant digits times a power of ten.
struct Decimal {
  uint64_t digits = 0;
  int exponent = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes "12", "12.5", ".5", "1e6", "2.5E-3" from the front of `text`; the
// rest is the unit. Up to 19 significant digits.
std::optional<Decimal> TakeDecimal(std::string_view& text) {
  Decimal number;
  std::size_t at = 0;
  bool anyDigit = false;
  bool fraction = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !fraction) {
      fraction = true;
      continue;
    }
    if (!IsDigit(c)) break;
    anyDigit = true;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (number.digits <= (UINT64_MAX - digit) / 10) {
      number.digits = number.digits * 10 + digit;
      if (fraction) --number.exponent;
    } else if (digit != 0) {
      return std::nullopt;  // more precision than any time value has
    } else if (!fraction) {
      ++number.exponent;  // a trailing zero of the whole part
    }
  }
  if (!anyDigit) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t end = at + 1;
    bool negative = false;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) negative = text[end++] == '-';
    int exponent = 0;
    const auto [stop, error] = std::from_chars(text.data() + end, text.data() + text.size(), exponent);
    if (error != std::errc() || stop == text.data() + end || exponent > kMaxExponent) return std::nullopt;
    number.exponent += negative ? -exponent : exponent;
    at = static_cast<std::size_t>(stop - text.data());
  }
  text.remove_prefix(at);
  return number;
}

// number * 10^shift as a whole number up to `limit`: nullopt above it, and
// for a fraction unless rounded up.
std::optional<Wide> Whole(Decimal number, int shift, Wide limit, bool roundUp) {
  Wide value = number.digits;
  int exponent = number.exponent + shift;
  if (value == 0) return Wide{0};
  for (; exponent > 0; --exponent) {
    value *= 10;
    if (value > limit) return std::nullopt;
  }
  if (exponent < 0) {
    if (-exponent > 38) return roundUp ? std::optional<Wide>(1) : std::nullopt;
    Wide divisor = 1;
    for (; exponent < 0; ++exponent) divisor *= 10;
    const bool exact = value % divisor == 0;
    if (!exact && !roundUp) return std::nullopt;
    value = value / divisor + (exact ? 0 : 1);
  }
  if (value > limit) return std::nullopt;
  return value;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The power of ten of a multiplier unit ("", "k", "M", "G", in any case,
// each also with `suffix`, as "kHz"); nullopt for anything else.
std::optional<int> MultiplierExponent(std::string_view unit, std::string_view suffix) {
  std::string lower = Lower(unit);
  if (!suffix.empty() && lower.size() >= suffix.size() && lower.ends_with(suffix)) {
    lower.resize(lower.size() - suffix.size());
  }
  if (lower.empty()) return 0;
  if (lower == "k") return 3;
  if (lower == "m") return 6;
  if (lower == "g") return 9;
  return std::nullopt;
}

// The power of ten of a time unit in femtoseconds ("s", "ms", "us", "ns",
// "ps", "fs", in any case).
std::optional<int> TimeUnitExponent(std::string_view unit) {
  static constexpr std::pair<const char*, int> kUnits[] = {{"s", 15}, {"ms", 12}, {"us", 9},
                                                           {"ns", 6}, {"ps", 3},  {"fs", 0}};
  const std::string lower = Lower(unit);
  for (const auto& [name, exponent] : kUnits) {
    if (lower == name) return exponent;
  }
  return std::nullopt;
}

std::optional<uint64_t> ParseHex(std::string_view text, uint64_t limit) {
  text.remove_prefix(2);
  uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || error != std::errc() || stop != text.data() + text.size() || value > limit) return std::nullopt;
  return value;
}

bool IsHex(std::string_view text) { return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }

}  // namespace

std::optional<uint64_t> ParseFrequency(std::string_view text) {
  const std::optional<Decimal> number = TakeDecimal(text);
  const std::optional<int> exponent = MultiplierExponent(text, "hz");
  if (!number || !exponent) return std::nullopt;
  const std::optional<Wide> hz = Whole(*number, *exponent, kMaxClockHz, false);
  if (!hz || *hz == 0) return std::nullopt;
  return static_cast<uint64_t>(*hz);
}

std::optional<uint64_t> ParseCycleCount(std::string_view text) {
  if (IsHex(text)) return ParseHex(text, Simulator::kLastCycle);
  const std::optional<Decimal> number = TakeDecimal(text);
  const std::optional<int> exponent = MultiplierExponent(text, "");
  if (!number || !exponent) return std::nullopt;
  const std::optional<Wide> cycles = Whole(*number, *exponent, Simulator::kLastCycle, false);
  if (!cycles) return std::nullopt;
  return static_cast<uint64_t>(*cycles);
}

std::optional<SimulatedMoment> ParseSimulatedMoment(std::string_view text) {
  if (IsHex(text)) return ParseCycleCount(text);
  std::string_view unit = text;
  const std::optional<Decimal> number = TakeDecimal(unit);
  if (!number) return std::nullopt;
  if (const std::optional<int> exponent = TimeUnitExponent(unit)) {
    // Rounded up, a time is never too large to parse: one past the clock's
    // range at any frequency stands for every later one, which CycleOf
    // refuses.
    constexpr Wide kBeyondEveryClock = Wide{1} << 120;
    return TimeInFemtoseconds{Whole(*number, *exponent, kBeyondEveryClock, true).value_or(kBeyondEveryClock)};
  }
  return ParseCycleCount(text);
}

std::optional<uint64_t> CycleOf(const SimulatedMoment& moment, uint64_t clockHz) {
  if (const auto* cycles = std::get_if<uint64_t>(&moment)) return *cycles;
  const Wide femtoseconds = std::get<TimeInFemtoseconds>(moment).femtoseconds;
  // whole seconds * clockHz + the rest's cycles rounded up, without overflow
  const Wide seconds = femtoseconds / kFemtosecondsPerSecond;
  const Wide rest = femtoseconds % kFemtosecondsPerSecond;
  if (seconds > Simulator::kLastCycle / clockHz) return std::nullopt;
  const Wide cycles = seconds * clockHz + (rest * clockHz + kFemtosecondsPerSecond - 1) / kFemtosecondsPerSecond;
  if (cycles > Simulator::kLastCycle) return std::nullopt;
  return static_cast<uint64_t>(cycles);
}

std::optional<uint64_t> CyclesFor(uint64_t amount, uint64_t unitsPerSecond, uint64_t clockHz) {
  const Wide product = static_cast<Wide>(amount) * clockHz;
  const Wide cycles = (product + unitsPerSecond - 1) / unitsPerSecond;
  if (cycles > Simulator::kLastCycle) return std::nullopt;
  return static_cast<uint64_t>(cycles);
}

std::optional<uint64_t> ParseSecondsAsMilliseconds(std::string_view text) {
  const std::optional<Decimal> number = TakeDecimal(text);
  if (!number || !(text.empty() || text == "s")) return std::nullopt;
  const std::optional<Wide> milliseconds = Whole(*number, 3, kMaxRealTimeMs, true);
  if (!milliseconds || *milliseconds == 0) return std::nullopt;
  return static_cast<uint64_t>(*milliseconds);
}

}  // namespace agsi::host::program
