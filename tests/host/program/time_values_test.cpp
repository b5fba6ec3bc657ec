// The one conversion of each kind of time value, case by case: what a user
// may type, and what is refused because it does not fit.
#include <gtest/gtest.h>

#include "simulated_time.h"
#include "time_values.h"

namespace agsi::host::program {
namespace {

constexpr uint64_t kLast = Simulator::kLastCycle;

TEST(TimeValues, FrequenciesInAnyUnitAndCase) {
  const std::vector<std::pair<const char*, std::optional<uint64_t>>> cases = {
      {"20000000", 20'000'000}, {"20MHz", 20'000'000}, {"20mhz", 20'000'000}, {"20M", 20'000'000},
      {"12.5M", 12'500'000},    {"1G", 1'000'000'000}, {"1GHz", 1'000'000'000}, {"1ghz", 1'000'000'000},
      {"500k", 500'000},        {"500KHZ", 500'000},   {"32768Hz", 32768},       {"1e6", 1'000'000},
      {"2.5e3k", 2'500'000},    {"9223372036854775807", kLast},
      // refused: no frequency, not whole hertz, past a script's integers
      {"", std::nullopt},       {"fast", std::nullopt}, {"0", std::nullopt},    {"0.5", std::nullopt},
      {"1.0000001M", std::nullopt}, {"-5M", std::nullopt}, {"20 MHz", std::nullopt}, {"20MHzz", std::nullopt},
      {"9223372036854775808", std::nullopt}, {"18446744073709551615", std::nullopt}, {"1e300", std::nullopt},
      {"1e", std::nullopt},     {"1.2.3", std::nullopt}, {"20ms", std::nullopt}};
  for (const auto& [text, hz] : cases) EXPECT_EQ(ParseFrequency(text), hz) << text;
}

TEST(TimeValues, CycleCountsWithExponentsAndUnits) {
  const std::vector<std::pair<const char*, std::optional<uint64_t>>> cases = {
      {"0", 0},           {"250000", 250000},  {"0x3D090", 250000}, {"0X10", 16},   {"1e6", 1'000'000},
      {"100k", 100'000},  {"2.5M", 2'500'000}, {"1G", 1'000'000'000}, {"1.5e3", 1500},
      {"9223372036854775807", kLast}, {"0x7FFFFFFFFFFFFFFF", kLast},
      {"9223372036854775808", std::nullopt}, {"0x8000000000000000", std::nullopt}, {"1e19", std::nullopt},
      {"1.5", std::nullopt}, {"many", std::nullopt}, {"-5", std::nullopt}, {"0x", std::nullopt},
      {"10ms", std::nullopt}, {"", std::nullopt}};
  for (const auto& [text, cycles] : cases) EXPECT_EQ(ParseCycleCount(text), cycles) << text;
}

TEST(TimeValues, MomentsAsCyclesOrTimesAtTheClock) {
  struct Case {
    const char* text;
    uint64_t clockHz;
    std::optional<uint64_t> cycle;
  };
  const std::vector<Case> cases = {
      {"1000", 20'000'000, 1000},          {"1e6", 20'000'000, 1'000'000}, {"10ms", 20'000'000, 200'000},
      {"10MS", 20'000'000, 200'000},       {"37us", 20'000'000, 740},      {"1s", 7, 7},
      {"0.5s", 7, 4},  // 3.5 cycles: the first cycle at or after the time
      {"50ns", 20'000'000, 1},             {"1ns", 20'000'000, 1},          {"0s", 20'000'000, 0},
      {"1e9s", 9'223'372'036, 9'223'372'036'000'000'000},
      {"1e9s", 9'223'372'037, std::nullopt},  // past the clock's last cycle
      {"1e30s", 20'000'000, std::nullopt}};
  for (const Case& c : cases) {
    const std::optional<SimulatedMoment> moment = ParseSimulatedMoment(c.text);
    ASSERT_TRUE(moment.has_value()) << c.text;
    EXPECT_EQ(CycleOf(*moment, c.clockHz), c.cycle) << c.text << " at " << c.clockHz << " Hz";
  }
  for (const char* bad : {"", "soon", "10 ms", "10hours", "-1s"}) EXPECT_FALSE(ParseSimulatedMoment(bad)) << bad;
}

TEST(TimeValues, WaitsInTimeRoundUpAndStopAtTheClocksRange) {
  EXPECT_EQ(CyclesFor(37, 1'000'000, 20'000'000), 740u);
  EXPECT_EQ(CyclesFor(37, 1'000'000, 12'500'000), 463u);  // 462.5 cycles: never shorter than asked
  EXPECT_EQ(CyclesFor(kLast, 1'000'000'000, 1'000'000'000), kLast);
  EXPECT_EQ(CyclesFor(kLast, 1'000'000, 20'000'000), std::nullopt);  // 2^64 - 20 cycles before
  EXPECT_EQ(CyclesFor(kLast, 1'000, kLast), std::nullopt);
}

TEST(TimeValues, RealTimeLimitsFitTheEventLoopsTimers) {
  const std::vector<std::pair<const char*, std::optional<uint64_t>>> cases = {
      {"3", 3000}, {"0.5", 500}, {"1e2", 100'000}, {"3s", 3000}, {"0.0001", 1}, {"2147483", 2'147'483'000},
      {"2147483.647", 2'147'483'647},
      {"2147483.648", std::nullopt}, {"2147484", std::nullopt}, {"4294968", std::nullopt},
      {"1e300", std::nullopt}, {"0", std::nullopt}, {"-1", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt}, {"soon", std::nullopt}};
  for (const auto& [text, ms] : cases) EXPECT_EQ(ParseSecondsAsMilliseconds(text), ms) << text;
}

TEST(TimeValues, TimesAndFrequenciesReadInTheirUnits) {
  EXPECT_EQ(FormatTime(0, 20'000'000), "0 ns");
  EXPECT_EQ(FormatTime(0, 1'000'000'000'000), "0 ns");
  EXPECT_EQ(FormatTime(1, 1'000'000'000'000), "1 ps");  // not "0 ns"
  EXPECT_EQ(FormatTime(1, 2'000'000'000), "500 ps");
  EXPECT_EQ(FormatTime(740, 20'000'000), "37 us");
  EXPECT_EQ(FormatTime(426724, 20'000'000), "21.3362 ms");
  EXPECT_EQ(FormatFrequency(20'000'000), "20 MHz");
  EXPECT_EQ(FormatFrequency(1'500'000'000), "1.5 GHz");
  EXPECT_EQ(FormatFrequency(32768), "32.768 kHz");
}

}  // namespace
}  // namespace agsi::host::program
