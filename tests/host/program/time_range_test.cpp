// Time values at the edges of their ranges, as a user meets them: scripts
// that wait past the clock's last cycle or sleep past the event loop's
// timers fail at their line; options out of range end with exit 2 and the
// forms they take; the clock, clock() and CLOCK_HZ stay exact.
#include <gtest/gtest.h>

#include <algorithm>

#include "program_run.h"

namespace agsi::host::program {
namespace {

using testing::ProgramRun;
using testing::RunAgsiHost;

const std::string kScripts = std::string(TEST_SCRIPTS) + "/time/";
const std::string kLastCycle = "9223372036854775807";

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

struct TimeCase {
  const char* name;
  std::vector<std::string> arguments;  // a script file is named relative to scripts/time
  int status;
  const char* message;  // part of the one line on stderr; "" for none
  const char* report;   // part of the report; "" for no report
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class TimeRange : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeRange, EndsClearlyWithTheClockExact) {
  std::vector<std::string> arguments;
  for (const std::string& argument : GetParam().arguments) {
    arguments.push_back(argument.ends_with(".lua") ? kScripts + argument : argument);
  }
  const ProgramRun run = RunAgsiHost(arguments);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  const std::string message = GetParam().message;
  if (message.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
  }
  EXPECT_NE(run.out.find(GetParam().report), std::string::npos) << run.out;
  if (std::string(GetParam().report).empty()) {
    EXPECT_EQ(run.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, TimeRange,
    ::testing::Values(
        TimeCase{"LongestWaitTwice", {"longest_wait_twice.lua"}, 1,
                 "longest_wait_twice.lua:3: the clock cannot count 9223372036854775807 more cycles from cycle "
                 "9223372036854775807: its last cycle is 9223372036854775807",
                 "at cycle 9223372036854775807 ("},
        TimeCase{"ClockStaysExactAtItsLastCycle", {"two_longest_waits.lua"}, 1,
                 "two_longest_waits.lua:9: the clock cannot count 2 more cycles", "the clock cannot count"},
        TimeCase{"WaitUsPastTheClock", {"longest_wait_us.lua"}, 1,
                 "longest_wait_us.lua:3: 9223372036854775807 us at 20 MHz is more cycles than the clock can count "
                 "(its last cycle is 9223372036854775807)",
                 "at cycle 1 ("},
        TimeCase{"WaitMsPastTheClock", {"longest_wait_ms.lua"}, 1,
                 "longest_wait_ms.lua:2: 9223372036854775807 ms at 20 MHz is more cycles", "at cycle 0 ("},
        TimeCase{"BusAccessAtTheLastCycle", {"access_at_last_cycle.lua"}, 1,
                 "access_at_last_cycle.lua:3: the clock cannot count 2 more cycles", "at cycle 9223372036854775806 ("},
        TimeCase{"WaitUntilUpToTheLastCycle", {"wait_until_to_last_cycle.lua"}, 0, "",
                 "script finished at cycle 9223372036854775807 ("},
        TimeCase{"SleepPast32Bits", {"sleep_past_32_bits.lua"}, 1,
                 "sleep_past_32_bits.lua:2: sleep(4294967346) is longer than the host can wait: at most 2147483647 ms",
                 "at cycle 0 ("},
        TimeCase{"Sleep2To31", {"sleep_2_31.lua"}, 1, "sleep_2_31.lua:2: sleep(2147483648) is longer than the host",
                 "at cycle 0 ("},
        TimeCase{"LargestClock", {"--clock", kLastCycle, "clock_hz_exact.lua", kLastCycle}, 0, "",
                 "script finished at cycle 0"},
        TimeCase{"ClockInGigahertz", {"--clock", "1.5GHz", "clock_hz_exact.lua", "1500000000"}, 0, "",
                 "at 1.5 GHz;"},
        TimeCase{"ClockPastSignedIntegers", {"--clock", "18446744073709551615", "clock_hz_exact.lua", "-1"}, 2,
                 "option --clock needs a frequency in Hz from 1 to 9223372036854775807, as 20000000, 20MHz", ""},
        TimeCase{"TimeoutPastTheQtTimers", {"--timeout", "2147484", "clock_hz_exact.lua", "20000000"}, 2,
                 "option --timeout needs a number of seconds above 0 and at most 2147483", ""},
        TimeCase{"TimeoutPast32BitMilliseconds", {"--timeout", "4294968", "clock_hz_exact.lua", "20000000"}, 2,
                 "option --timeout needs a number of seconds above 0 and at most 2147483", ""},
        TimeCase{"TimeoutPastEveryInteger", {"--timeout", "1e300", "clock_hz_exact.lua", "20000000"}, 2,
                 "option --timeout needs", ""},
        TimeCase{"CyclesPastTheClock", {"--cycles", "9223372036854775808", "clock_hz_exact.lua", "20000000"}, 2,
                 "option --cycles needs a cycle count from 0 to 9223372036854775807", ""}),
    [](const ::testing::TestParamInfo<TimeCase>& param) { return std::string(param.param.name); });

TEST(TimeRange, ALongTimeoutLetsTheRunEndByItself) {
  // The largest timeout is a real limit, not a negative or wrapped one that
  // fires at once or never.
  const ProgramRun run = RunAgsiHost({"--timeout", "2147483", "--cycles", "2.5M", kScripts + "clock_hz_exact.lua", "20000000"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST(TimeRange, CyclesTakeExponentsAndUnits) {
  const std::string forever = testing::WriteScript("forever.lua", "while true do wait(1000) end\n");
  for (const auto& [given, cycles] : std::vector<std::pair<std::string, std::string>>{
           {"1e6", "1000000"}, {"100k", "100000"}, {"2.5M", "2500000"}, {"0x3D090", "250000"}}) {
    const ProgramRun run = RunAgsiHost({"--cycles", given, forever});
    EXPECT_EQ(run.status, 0) << given << ": " << run.err;
    EXPECT_NE(run.out.find("stopped at the cycle limit of " + cycles + " cycles at cycle " + cycles), std::string::npos)
        << given << ": " << run.out;
  }
}

}  // namespace
}  // namespace agsi::host::program
