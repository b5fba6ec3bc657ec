// The same script, plug-ins and options give the same run twice: a
// byte-identical trace, a byte-identical waveform dump and the same final
// report, through the built agsi-host as a user runs it, for both examples.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

using agsi::host::program::testing::ProgramRun;
using agsi::host::program::testing::RunAgsiHost;

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  const char* traceLine;  // a line the trace must hold, so that it is not empty by mistake
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string Example(const char* file) { return std::string(EXAMPLES_FOLDER) + "/" + file; }

// Where two texts part: the line number and both lines.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      const std::size_t endA = a.find('\n', start);
      const std::size_t endB = b.find('\n', start);
      return "line " + std::to_string(line) + ":\n  first:  " + a.substr(start, endA - start) +
             "\n  second: " + b.substr(start, endB - start);
    }
    if (a[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  return "one is a prefix of the other (" + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         " bytes)";
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The case's arguments with a waveform dump into `vcd` before the script.
std::vector<std::string> WithVcd(const Case& c, const std::filesystem::path& vcd) {
  std::vector<std::string> arguments = c.arguments;
  arguments.insert(arguments.begin(), {"--vcd", vcd.string()});
  return arguments;
}

class Determinism : public ::testing::TestWithParam<Case> {};

TEST_P(Determinism, TwoRunsGiveTheSameTraceWaveformsAndReport) {
  const Case& c = GetParam();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("agsi-determinism-" + std::string(c.name) + "-" +
                                                std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  const ProgramRun first = RunAgsiHost(WithVcd(c, folder / "first.vcd"));
  ASSERT_EQ(first.status, 0) << first.err.substr(first.err.size() > 2000 ? first.err.size() - 2000 : 0);
  ASSERT_NE(first.err.find(c.traceLine), std::string::npos) << "the trace lacks \"" << c.traceLine << "\"";
  ASSERT_NE(first.out.find("== "), std::string::npos) << "no final report: " << first.out;

  const ProgramRun second = RunAgsiHost(WithVcd(c, folder / "second.vcd"));
  EXPECT_EQ(second.status, first.status);
  // The reports name the dump's file only in no line; the runs differ in it alone.
  EXPECT_TRUE(second.out == first.out) << "the reports differ at " << FirstDifference(first.out, second.out);
  EXPECT_TRUE(second.err == first.err) << "the traces differ at " << FirstDifference(first.err, second.err);
  const std::string firstVcd = FileText(folder / "first.vcd");
  const std::string secondVcd = FileText(folder / "second.vcd");
  ASSERT_NE(firstVcd.find("$enddefinitions"), std::string::npos) << "no waveform dump written";
  EXPECT_TRUE(secondVcd == firstVcd) << "the waveform dumps differ at " << FirstDifference(firstVcd, secondVcd);
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Determinism,
    ::testing::Values(
        Case{"LcdHello", {"--headless", "--trace", Example("lcd_hello.lua")}, "register write ADDRSEL3 = 0x0400"},
        Case{"LcdHelloServicesAndWindows",
             {"--headless", "--open-windows", "--trace-services", Example("lcd_hello.lua")},
             "AgsiEntry(3) = 1"},
        Case{"Calculator",
             {"--headless", "--trace", Example("calculator.lua"), "12+34=", "46"},
             "register write KEY"},
        Case{"CalculatorAutomaticRelease",
             {"--headless", "--trace", Example("calculator.lua"), "7*8-6/5=", "10", "automatic"},
             "expires at"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
