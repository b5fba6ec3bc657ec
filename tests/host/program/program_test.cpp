// agsi-host as a user runs it: the built program, headless, on scripts,
// with our built plug-ins; what it prints and how it exits.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "program_run.h"

namespace agsi::host::program {
namespace {

using testing::MakeFolder;
using testing::ProgramRun;
using testing::RunAgsiHost;
using testing::WriteScript;

const std::string kLcdHello = std::string(EXAMPLES_FOLDER) + "/lcd_hello.lua";
constexpr const char* kMiddleDot = "\xC2\xB7";  // how the printout shows the LCD's blink mark

// The rows of the LCD window's text field as the printout frames them.
std::vector<std::string> LcdRows(const std::string& out) {
  std::vector<std::string> rows;
  const std::size_t window = out.find("[LCD-Modul]\n");
  if (window == std::string::npos) return rows;
  std::size_t line = out.find('\n', window) + 1;
  while (line < out.size() && out[line] != '[') {
    const std::size_t end = out.find('\n', line);
    const std::string text = out.substr(line, end - line);
    const std::size_t open = text.find(" |");
    if (open != std::string::npos && text.back() == '|') rows.push_back(text.substr(open + 2, text.size() - open - 3));
    line = end + 1;
  }
  return rows;
}

std::string WithoutBlinkMark(std::string row) {
  for (std::size_t at = row.find(kMiddleDot); at != std::string::npos; at = row.find(kMiddleDot)) {
    row.replace(at, 2, " ");
  }
  return row;
}

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(LcdHello, PrintsBothRowsAndExitsZeroWithoutADisplay) {
  const ProgramRun run = RunAgsiHost({kLcdHello});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> rows = LcdRows(run.out);
  ASSERT_EQ(rows.size(), 2u) << run.out;
  // The display is shifted right by one column; the cursor blinks after the
  // second line, shown as its character or as the blink mark.
  EXPECT_EQ(rows[0], " Hello, world!          ");
  EXPECT_EQ(WithoutBlinkMark(rows[1]), " 80C166 LCD demo        ");
  EXPECT_NE(run.out.find("script finished at cycle"), std::string::npos);
  EXPECT_NE(run.out.find("LCD_STATUS = 0x070F"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("PORT2      = 0x3F00"), std::string::npos) << run.out;
}

struct BadInput {
  const char* name;
  const char* script;  // nullptr: the script file does not exist
  std::vector<std::string> options;
  int status;
  const char* message;  // part of the one line on stderr
};

void PrintTo(const BadInput& input, std::ostream* os) { *os << input.name; }

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, EndWithOneClearLineAndANonZeroStatus) {
  const BadInput& input = GetParam();
  const std::string script = input.script ? WriteScript("bad.lua", input.script) : "/nonexistent/missing.lua";
  std::vector<std::string> arguments = input.options;
  arguments.push_back(script);
  const ProgramRun run = RunAgsiHost(arguments);
  EXPECT_EQ(run.status, input.status) << run.err;
  std::string expected = input.message;
  const std::size_t at = expected.find("SCRIPT");
  // Lua names a long script path by its end, the file name.
  if (at != std::string::npos) expected.replace(at, 6, "bad.lua");
  EXPECT_NE(run.err.find(expected), std::string::npos) << "stderr: " << run.err;
  EXPECT_EQ(run.err.rfind("agsi-host: ", 0), 0u) << run.err;
  EXPECT_EQ(Lines(run.err), 1u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputs,
    ::testing::Values(
        BadInput{"SyntaxError", "local x = = 1\n", {}, 1, "SCRIPT:1: unexpected symbol near '='"},
        BadInput{"RuntimeErrorAtALine", "local t\n\nprint(t.x)\n", {}, 1, "SCRIPT:3: attempt to index a nil value"},
        BadInput{"UnmappedMemory", "\nmem.write(0x123456, 1)\n", {}, 1,
                 "SCRIPT:2: access violation: program write to 0x123456"},
        BadInput{"ReadOfAWriteOnlyRegister", "mem.read(0x40000)\n", {}, 1, "SCRIPT:1: access violation: program read of 0x040000"},
        BadInput{"UnknownVirtualRegister", "vtr.get('NOPE')\n", {}, 1, "SCRIPT:1: unknown virtual register 'NOPE'"},
        BadInput{"UnknownChipRegister", "sfr.write('XYZ', 1)\n", {}, 1, "SCRIPT:1: unknown chip register 'XYZ'"},
        BadInput{"FailedExpectation", "\nexpect(1 == 2, 'one is two')\n", {}, 1,
                 "SCRIPT:2: expectation failed: one is two"},
        BadInput{"UnknownMenuEntry", "menu('Oscilloscope')\n", {}, 1, "SCRIPT:1: no menu entry 'Oscilloscope'"},
        BadInput{"MissingScript", nullptr, {}, 2, "no script file /nonexistent/missing.lua"},
        BadInput{"GuiAndHeadless", "", {"--gui", "--headless"}, 2, "--gui and --headless exclude each other"},
        BadInput{"ScreenshotFolderThatCannotBeMade", "", {"--screenshot", "/proc/agsi-host-shots"}, 2,
                 "cannot create the screenshot folder /proc/agsi-host-shots"},
        BadInput{"ClockThatIsNoFrequency", "", {"--clock", "fast"}, 2, "option --clock needs a frequency"},
        BadInput{"TimeoutThatIsNoNumber", "", {"--timeout", "soon"}, 2, "option --timeout needs a number of seconds"},
        BadInput{"SamePluginTwice", "", {"--plugin", GLYPHPANE_PATH, "--plugin", GLYPHPANE_PATH}, 3,
                 "libglyphpane.so: already loaded as "},
        BadInput{"ValueWiderThanTheRegister", "vtr.set('LED3', 0x1FF)\n", {}, 1,
                 "SCRIPT:1: 0x1FF does not fit LED3, which is 8 bits wide (0x00-0xFF)"},
        BadInput{"NegativeRegisterValue", "\nvtr.set('LCD_STATUS', -1)\n", {}, 1,
                 "SCRIPT:2: -1 does not fit LCD_STATUS, which is 16 bits wide (0x0000-0xFFFF)"},
        BadInput{"ConditionNotMetInTime", "\n\nwait_until(function() return false end, 100)\n", {}, 1,
                 "SCRIPT:3: condition not met within 100 cycles"},
        BadInput{"ConditionNotMetInRealTime", "sleep_until(function() return false end, 50)\n", {}, 1,
                 "SCRIPT:1: condition not met within 50 ms"},
        BadInput{"PluginPathThatDoesNotExist", "", {"--plugin", "/nonexistent/libnothing.so"}, 3,
                 "/nonexistent/libnothing.so: cannot load"},
        BadInput{"LibraryWithoutAgsiEntry", "", {"--plugin", NO_ENTRY_LIBRARY}, 3,
                 "it exports no AgsiEntry"},
        BadInput{"PluginWhoseInitialisationFails", "", {"--plugin", REFUSING_PLUGIN}, 3,
                 "libtest_refusing_plugin.so: initialisation failed (entry code 1)"},
        BadInput{"UnknownOption", "", {"--bogus"}, 2, "unknown option --bogus"}),
    [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

struct EndlessProgram {
  const char* name;
  const char* script;
};

class CycleLimit : public ::testing::TestWithParam<EndlessProgram> {};

TEST_P(CycleLimit, StopsAProgramThatLoopsForever) {
  const ProgramRun run = RunAgsiHost({"--cycles", "100000", WriteScript("forever.lua", GetParam().script)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("stopped at the cycle limit of 100000 cycles at cycle 100000"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Loops, CycleLimit,
                         ::testing::Values(EndlessProgram{"BusyPoll", "while true do mem.read(0x40002) end\n"},
                                           EndlessProgram{"Waits", "while true do wait(333) end\n"},
                                           EndlessProgram{"ChipRegisterLoop",
                                                          "local n = 0\nwhile true do sfr.write('P2', n & 0xFF); n = n + 1 end\n"}),
                         [](const ::testing::TestParamInfo<EndlessProgram>& param) { return std::string(param.param.name); });

TEST(Script, EachBusAccessTakesTwoCyclesAndArgumentsReachTheScript) {
  const ProgramRun run = RunAgsiHost({WriteScript("count.lua", R"(
    expect(CYCLES_PER_ACCESS == 2, "documented cost")
    for i = 1, 10 do mem.read(0x40002) end
    mem.write16(0x40000, 0x0000)   -- one access of the 16-bit bus
    sfr.write("DP2", 0)
    expect(clock() == 24, "clock " .. clock())
    wait(1000)
    expect(clock() == 1024, "clock " .. clock())
    expect(arg[1] == "alpha" and arg[2] == "--beta", "script arguments")
  )"), "alpha", "--beta"});
  EXPECT_EQ(run.status, 0) << run.err;
}

// Port 2 read by the program: output pins give the latch, input pins
// PORT2 (Keylamp's return lines) or the pull-ups without it.
TEST(PortPins, InputPinsReadPort2OfThePanelOrThePullUps) {
  const std::string withPanel = WriteScript("panel.lua", R"(
    sfr.write("DP2", 0x003F)                 -- scan lines out, return lines in
    sfr.write("P2", 0x003F & ~(1 << 3))      -- scan line 3 low
    expect(sfr.read("P2") == 0x3F37, string.format("no key: %04X", sfr.read("P2")))
    vtr.set("KEY3", 1 << 2)                  -- key "9" held, as a user edit
    expect(sfr.read(0xFFC0) == 0x3B37, string.format("key 9: %04X", sfr.read(0xFFC0)))
    sfr.write("P2", 0x003F)                  -- line 3 released: the key is not seen
    expect(sfr.read("P2") == 0x3F3F, string.format("unselected: %04X", sfr.read("P2")))
  )");
  const ProgramRun panel = RunAgsiHost({withPanel});
  EXPECT_EQ(panel.status, 0) << panel.err;

  const std::string pullUps = WriteScript("pullups.lua", R"(
    sfr.write("DP2", 0x00FF)
    sfr.write("P2", 0x0012)
    expect(sfr.read("P2") == 0xFF12, string.format("pull-ups: %04X", sfr.read("P2")))
  )");
  const ProgramRun alone = RunAgsiHost({"--plugin", GLYPHPANE_PATH, pullUps});
  EXPECT_EQ(alone.status, 0) << alone.err;
}

TEST(Trace, PrintsOneLinePerBusRegisterAndTimerEvent) {
  const ProgramRun run = RunAgsiHost({"--trace", WriteScript("trace.lua", R"(
    sfr.write("BUSCON3", 0x0600)
    mem.read(0x40002)
  )")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("register write BUSCON3 = 0x0600"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("bus read  0x040002 = 0x80"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("           0       0.000 us timer 3 armed for 393680 cycles"), std::string::npos)
      << run.err;  // power-on
  // Each line has the cycle and the simulated time: 2 cycles are 0.1 us at
  // the default 20 MHz.
  EXPECT_NE(run.err.find("           2       0.100 us bus read  0x040002"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("service"), std::string::npos) << "service calls only with --trace-services";
}

TEST(Trace, ShowsEachVirtualRegisterAtItsWidth) {
  const ProgramRun run = RunAgsiHost({"--trace", WriteScript("widths.lua", R"(
    vtr.set("LED0", 0x7D)
    vtr.set("LCD_STATUS", 0x070F)
  )")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("register write LED0 = 0x7D\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("register write LCD_STATUS = 0x070F\n"), std::string::npos) << run.err;
}

TEST(Windows, OpenWindowsShowsBothAndScreenshotsArePictures) {
  const std::string folder = MakeFolder("shots");
  const ProgramRun run = RunAgsiHost({"--open-windows", "--screenshot", folder, WriteScript("open.lua", R"(
    expect(window("LCD-Module") ~= nil, "LCD window open")
    expect(window("Key/LEDs") ~= nil, "panel window open")
  )")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("[LCD-Modul]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[Keyboard / LED\xC2\xB4s]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  1300: automatic"), std::string::npos) << run.out;
  for (const char* file : {"LCD-Module.png", "Key-LEDs.png"}) {
    const QImage picture(QString::fromStdString(folder + "/" + file));
    ASSERT_FALSE(picture.isNull()) << file;
    EXPECT_GT(picture.width(), 100) << file;
    // A window, not a blank: more than one colour.
    const QRgb first = picture.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < picture.height() && !varied; y += 3) {
      for (int x = 0; x < picture.width() && !varied; x += 3) varied = picture.pixel(x, y) != first;
    }
    EXPECT_TRUE(varied) << file;
  }
}

TEST(Windows, ScriptUsesThePanelAsAUserDoes) {
  const ProgramRun run = RunAgsiHost({WriteScript("panel.lua", R"(
    expect(window("Key/LEDs") == nil, "closed at the start")
    local panel = open("Key/LEDs")
    expect(panel:caption() == "Keyboard / LED\xC2\xB4s", panel:caption())
    expect(panel:selected(1300) == 1, "automatic mode at opening")

    panel:click(1120)                                   -- key "9"
    expect(panel:checked(1120), "box checked")
    expect(vtr.get("KEY3") == 1 << 2, "KEY3 bit 2")
    repeat sleep(10) until not panel:checked(1120)      -- released by the window's timer
    expect(vtr.get("KEY3") == 0, "released")

    panel:select(1300, 0)                               -- manual
    panel:click(1135)
    expect(vtr.get("KEY5") == 1 << 5, "held in manual mode")
    panel:click(1135)
    expect(vtr.get("KEY5") == 0, "released by the second click")

    -- A digit shows what the program multiplexes out.
    sfr.write("DP8", 0xFF); sfr.write("P8", 0xFF & ~0x06)   -- segments b and c low: "1"
    sfr.write("P2", 0x3F); sfr.write("DP2", 0x3F)           -- all scan lines high
    sfr.write("P2", 0x3F & ~1)                              -- digit 0 selected
    update()
    expect(panel:visible(1201) and panel:visible(1202) and not panel:visible(1200), "digit 0 shows 1")

    panel:key("Enter")
    expect(panel:isopen(), "Enter leaves the window open")
    panel:key("Escape")
    expect(window("Key/LEDs") == nil, "Escape closes it")
    expect(not pcall(panel.text, panel, 1300), "a closed window has no controls")
  )")});
  EXPECT_EQ(run.status, 0) << run.err;
  // LED0, the rightmost digit, shows "1"; the others are dark.
  const std::string one = "  | ";
  const std::string margin = "  ";
  const std::string digits = "LED5..LED0\n" + margin + std::string(24, ' ') + "\n" + margin + std::string(20, ' ') + one +
                             "\n" + margin + std::string(20, ' ') + one + "\n";
  EXPECT_NE(run.out.find(digits), std::string::npos) << run.out;
}

TEST(Windows, ScriptErrorsOnControlsNameTheControl) {
  const ProgramRun run = RunAgsiHost({WriteScript("controls.lua", R"(
    local lcd = open("LCD-Module")
    lcd:checked(1251)
  )")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("controls.lua:3: control 1251 is no check box"), std::string::npos) << run.err;
}

TEST(Script, QuitEndsTheRunThere) {
  const ProgramRun run = RunAgsiHost({WriteScript("quit.lua", "wait(10)\nquit()\nerror('not reached')\n")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("script quit at cycle 10"), std::string::npos) << run.out;
}

struct ClockCase {
  const char* name;
  std::vector<std::string> options;
  uint64_t cyclesOf37us;
  const char* reportTime;  // the report's line after 37 us and 1 ms
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class ClockFrequency : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockFrequency, TurnsTimeIntoCyclesAndCyclesIntoTime) {
  const ClockCase& c = GetParam();
  std::vector<std::string> arguments = c.options;
  arguments.push_back(WriteScript("time.lua", R"(
    wait_us(37)
    expect(clock() == tonumber(arg[1]), "37 us are " .. clock() .. " cycles")
    wait_ms(1)
    expect(clock() == tonumber(arg[1]) + CLOCK_HZ // 1000, "1 ms more: " .. clock())
  )"));
  arguments.push_back(std::to_string(c.cyclesOf37us));
  const ProgramRun run = RunAgsiHost(arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(c.reportTime), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, ClockFrequency,
    ::testing::Values(ClockCase{"Default20MHz", {}, 740, "at cycle 20740 (1.037 ms at 20 MHz; 0 bus accesses)"},
                      ClockCase{"TenMHz", {"--clock", "10MHz"}, 370, "at cycle 10370 (1.037 ms at 10 MHz;"},
                      ClockCase{"OddClockRoundsUp", {"--clock", "12.5M"}, 463, "at cycle 12963 (1.03704 ms at 12.5 MHz;"}),
    [](const ::testing::TestParamInfo<ClockCase>& param) { return std::string(param.param.name); });

TEST(Script, WaitUntilAdvancesTheClockToTheLcdGoingIdle) {
  const ProgramRun run = RunAgsiHost({WriteScript("busy.lua", R"(
    sfr.write("ADDRSEL3", 0x0400); sfr.write("BUSCON3", 0x0600)
    wait(393680)                                  -- power-on
    mem.write(0x40000, 0x38)                      -- function set: busy from here
    local written = clock() - CYCLES_PER_ACCESS
    expect(mem.read(0x40002) & 0x80 ~= 0, "busy after the instruction")
    local waited = wait_until(function() return mem.read(0x40002) & 0x80 == 0 end, 1000)
    -- The flag fell 740 cycles after the write; the read that saw it took 2.
    expect(clock() == written + 740 + CYCLES_PER_ACCESS, "idle at " .. (clock() - written))
    print("waited " .. waited)
  )")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("waited 738\n"), std::string::npos) << run.out;
}

TEST(Script, SleepUntilWaitsForTheWindowsOwnTimer) {
  const ProgramRun run = RunAgsiHost({WriteScript("release.lua", R"(
    local panel = open("Key/LEDs")
    panel:click(1120)                                   -- key "9", automatic mode
    local ms = sleep_until(function() return not panel:checked(1120) end, 2000)
    expect(ms >= 450, "released after " .. ms .. " ms")
    expect(vtr.get("KEY3") == 0, "released")
  )")});
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(Script, TheLcdTextIsTheBytesTheWindowSetAndTheReportShowsTheBlinkMarkAsADot) {
  const ProgramRun run = RunAgsiHost({std::string(TEST_SCRIPTS) + "/lcd_bytes.lua"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = LcdRows(run.out);
  ASSERT_EQ(rows.size(), 2u) << run.out;
  // 0x01 and 0x1F as dots, 0xE4 as its Latin-1 letter; the blink mark as a
  // dot, never as a question mark.
  EXPECT_EQ(rows[0].substr(0, 2 * 2 + 1 + 2), std::string(kMiddleDot) + kMiddleDot + "A\xC3\xA4") << rows[0];
  EXPECT_EQ(run.out.find('?'), std::string::npos) << run.out;
}

struct StopCase {
  const char* name;
  int signal;
  int status;
  const char* message;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopSignal : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignal, EndsTheRunWithTheReportAndTheSignalsStatus) {
  const ProgramRun run = testing::RunAgsiHostAndSignal(
      {"--open-windows", WriteScript("forever.lua", "print('running')\nio.stdout:flush()\nwhile true do wait(100) end\n")},
      GetParam().signal);
  EXPECT_EQ(run.status, GetParam().status) << run.err << run.out;
  EXPECT_NE(run.out.find(GetParam().message), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[LCD-Modul]"), std::string::npos) << "the report follows: " << run.out;
  EXPECT_NE(run.out.find("LCD_STATUS = "), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(StopCase{"CtrlC", SIGINT, 130, "stopped by SIGINT (Ctrl+C) at cycle "},
                                           StopCase{"Terminate", SIGTERM, 143, "stopped by SIGTERM at cycle "}),
                         [](const ::testing::TestParamInfo<StopCase>& param) { return std::string(param.param.name); });

TEST(Timeout, StopsAScriptThatNeverAdvancesTheClock) {
  const ProgramRun run = RunAgsiHost({"--timeout", "0.5", WriteScript("spin.lua", "while true do end\n")});
  EXPECT_EQ(run.status, 124) << run.err;
  EXPECT_NE(run.err.find("spin.lua: stopped after the real-time limit of 0.5 s (--timeout) at cycle 0"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Lines(run.err), 1u) << run.err;
  EXPECT_NE(run.out.find("stopped after the real-time limit of 0.5 s (--timeout) at cycle 0 (0 ns at 20 MHz"),
            std::string::npos)
      << run.out;
}

TEST(Help, ListsTheOptionsAndExitsZero) {
  const ProgramRun run = RunAgsiHost({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--plugin PATH", "--headless", "--gui", "--cycles N", "--open-windows", "--screenshot DIR",
                             "--trace", "--version", "--clock HZ", "--timeout SECONDS", "--vcd FILE"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace agsi::host::program
