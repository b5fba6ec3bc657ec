// How a headless run of the built agsi-host begins and ends, as a user
// meets it: the display it finds, the script's errors and os.exit, the
// report, the files it writes and the paths it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace agsi::host::program {
namespace {

using testing::ProgramRun;
using testing::RunAgsiHost;
using testing::RunAgsiHostWith;
using testing::WriteScript;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The LCD set up as a driver does, without opening its window: chip
// select, the power-on delay, function set, display on with a steady
// cursor, then the text.
constexpr char kLcdWithoutWindow[] = R"(
  sfr.write("ADDRSEL3", 0x0400); sfr.write("BUSCON3", 0x0600)
  wait(393680)
  local function put(address, byte)
    wait_until(function() return mem.read(0x40002) & 0x80 == 0 end, 100000)
    mem.write(address, byte)
  end
  put(0x40000, 0x38); put(0x40000, 0x0E)
  for c in ("Hi"):gmatch(".") do put(0x40001, c:byte()) end
  wait(1000)
)";

TEST(RunReport, ShowsTheLcdRowsAndCursorWithoutItsWindow) {
  const ProgramRun run = RunAgsiHost({WriteScript("lcd.lua", kLcdWithoutWindow)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("[LCD-Modul]"), std::string::npos) << run.out;
  // Two rows: "Hi" with the steady cursor after it, then the empty second line.
  EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(1251 \|Hi_ *\|\n +\| *\|\n)"))) << run.out;
  // The window was opened for the report only: the panel, never opened,
  // is not in the report.
  EXPECT_EQ(run.out.find("[Keyboard"), std::string::npos) << run.out;
}

// An error: its message with the script's line, then the script's own
// frames, innermost first, where it came up in a function; any error
// object through tostring. An error in the main body stays one line.
TEST(ScriptErrors, ShowTheMessageThenTheScriptsFrames) {
  struct Case {
    const char* script;
    const char* message;    // the first line on stderr, after the file name
    const char* traceback;  // the frames, after "stack traceback:"; null for none
  };
  const Case cases[] = {
      {"local function f() error('boom') end\nlocal function g() f() end\ng()\n", "t.lua:1: boom",
       R"(t\.lua:1: in function 'f'\n.*t\.lua:2: in function 'g'\n.*t\.lua:3: in the main body\n)"},
      {"error(setmetatable({code = 7}, {__tostring = function(e) return 'code ' .. e.code end}))\n",
       "t.lua:1: code 7", nullptr},
      {"local function raise() error({}) end\nraise()\n", "t.lua:1: table: 0x",
       R"(t\.lua:1: in function 'raise'\n.*t\.lua:2: in the main body\n)"},
      {"error(setmetatable({}, {__tostring = function() error('no text') end}))\n",
       "t.lua:1: error object (a table value) whose __tostring failed", nullptr},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunAgsiHost({WriteScript("t.lua", c.script)});
    EXPECT_EQ(run.status, 1) << c.script;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.script << "\n" << run.err;
    // The report line names the error too, as the windows show it.
    EXPECT_NE(run.out.find(std::string(c.message)), std::string::npos) << run.out;
    const std::size_t trace = run.err.find("stack traceback:\n");
    if (c.traceback == nullptr) {
      EXPECT_EQ(CountLines(run.err), 1) << run.err;
    } else {
      ASSERT_NE(trace, std::string::npos) << run.err;
      EXPECT_TRUE(std::regex_search(run.err.substr(trace), std::regex(c.traceback))) << c.script << "\n" << run.err;
    }
  }
}

// The last line of a file.
std::string LastLine(const std::string& text) {
  const std::size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// os.exit ends the run as quit() does, with the report, the screenshots and
// the end of the waveforms, and its status.
TEST(ScriptExit, EndsTheRunWithItsStatusAfterTheReport) {
  // The waveforms of the same run ended by quit(), to compare the end with.
  const std::string quitVcd = testing::MakeFolder("quit") + "/run.vcd";
  ASSERT_EQ(RunAgsiHost({"--vcd", quitVcd, WriteScript("quit.lua", "wait(100)\nquit()\n")}).status, 0);
  const std::string quitEnd = LastLine(ReadFile(quitVcd));
  ASSERT_EQ(quitEnd.substr(0, 1), "#") << "the dump ends with the run's last time";
  const std::pair<const char*, int> cases[] = {{"os.exit(3)", 3}, {"os.exit(false)", 1}, {"os.exit(true)", 0},
                                               {"os.exit()", 0}};
  for (const auto& [call, status] : cases) {
    const std::string shots = testing::MakeFolder("shots");
    const std::string vcd = testing::MakeFolder("vcd") + "/run.vcd";
    const std::string script = WriteScript("exit.lua", std::string("wait(100)\n") + call + "\nerror('not here')\n");
    const ProgramRun run = RunAgsiHost({"--open-windows", "--screenshot", shots, "--vcd", vcd, script});
    EXPECT_EQ(run.status, status) << call << run.err;
    EXPECT_NE(run.out.find("script ended by os.exit(" + std::to_string(status) + ") at cycle 100"), std::string::npos)
        << call << run.out;
    EXPECT_NE(run.out.find("Virtual registers"), std::string::npos) << call;
    EXPECT_TRUE(std::filesystem::exists(shots + "/LCD-Module.png")) << call;
    // The dump ends at the run's last cycle, as a run ended by quit() does.
    EXPECT_EQ(LastLine(ReadFile(vcd)), quitEnd) << call;
  }
  const ProgramRun outOfRange = RunAgsiHost({WriteScript("exit.lua", "os.exit(256)\n")});
  EXPECT_EQ(outOfRange.status, 1);
  EXPECT_NE(outOfRange.err.find("exit.lua:1: os.exit: status 256 out of range (0-255)"), std::string::npos)
      << outOfRange.err;
}

TEST(Screenshots, AScreenshotThatCannotBeWrittenFailsTheRunAfterTheReport) {
  const std::string shots = testing::MakeFolder("shots");
  // A folder where the LCD's picture should go: no file can be written there.
  std::filesystem::create_directory(shots + "/LCD-Module.png");
  const ProgramRun run = RunAgsiHost({"--open-windows", "--screenshot", shots, WriteScript("idle.lua", "wait(1)\n")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("Virtual registers"), std::string::npos) << "the report comes first: " << run.out;
  EXPECT_NE(run.err.find("cannot write the screenshot " + shots + "/LCD-Module.png"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::exists(shots + "/Key-LEDs.png")) << "the other pictures are still written";
}

// An output over an input would destroy it: refused before anything runs.
TEST(OutputPaths, AnOutputThatIsAnInputIsRefused) {
  const std::string script = WriteScript("LCD-Module.png", "print('ran')\n");
  const std::string folder = std::filesystem::path(script).parent_path().string();
  const std::string plugin = folder + "/libglyphpane-copy.so";
  std::filesystem::copy_file(GLYPHPANE_PATH, plugin, std::filesystem::copy_options::overwrite_existing);
  const std::string pluginBefore = ReadFile(plugin);
  struct Case {
    std::vector<std::string> arguments;
    const char* refusal;
  };
  const Case cases[] = {
      {{"--vcd", script, script}, "--vcd "},
      {{"--vcd", folder + "/./LCD-Module.png", script}, "--vcd "},
      {{"--plugin", plugin, "--vcd", plugin, script}, "--vcd "},
      {{"--open-windows", "--screenshot", folder, script}, "--screenshot "},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunAgsiHost(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments[1] << run.err;
    EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("which the run reads"), std::string::npos) << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(run.out.find("ran"), std::string::npos) << "nothing ran";
    EXPECT_EQ(ReadFile(script), "print('ran')\n");
    EXPECT_EQ(ReadFile(plugin), pluginBefore);
  }
}

// A bare file name is the plug-in of that name in the host's plug-in
// folder, not whatever the system's library search finds first: here a
// library of that name that refuses to start, on LD_LIBRARY_PATH.
TEST(PluginPaths, ABareFileNameIsFoundInThePluginFolder) {
  const std::string name = std::filesystem::path(GLYPHPANE_PATH).filename().string();
  const std::string decoys = testing::MakeFolder("decoys");
  std::filesystem::copy_file(REFUSING_PLUGIN, decoys + "/" + name);
  const ProgramRun run = RunAgsiHostWith({"--plugin", name, WriteScript("idle.lua", "wait(1)\n")},
                                         testing::RunSetting().WithEnvironment({"LD_LIBRARY_PATH=" + decoys}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("LCD_STATUS"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("KEY0"), std::string::npos) << "only the plug-in given";
}

TEST(CommandLine, TheScriptMayComeFromStandardInput) {
  const ProgramRun run = RunAgsiHostWith(
      {"-", "one"}, testing::RunSetting().WithInput("print('from stdin', arg[0], arg[1])\nwait(1)\n"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("from stdin\t-\tone\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("== stdin: script finished at cycle 1 "), std::string::npos) << run.out;
  const ProgramRun failing = RunAgsiHostWith(
      {"-"}, testing::RunSetting().WithInput("wait(1)\nlocal function f() expect(false, 'no') end\nf()\n"));
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.err.find("agsi-host: stdin:2: expectation failed: no\n"), std::string::npos) << failing.err;
  EXPECT_NE(failing.err.find("stack traceback:\n  stdin:2: in function 'f'\n  stdin:3: in the main body\n"),
            std::string::npos)
      << failing.err;
}

TEST(CommandLine, AHostOptionAfterTheScriptGoesToTheScriptWithANote) {
  const ProgramRun run =
      RunAgsiHost({WriteScript("args.lua", "print(arg[1], arg[2], arg[3])\n"), "--cycles=5", "x", "--timeout"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("--cycles=5\tx\t--timeout\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("agsi-host: note: --cycles=5 after the script goes to the script as arg[1]; put host options "
                         "before the script\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("note: --timeout after the script goes to the script as arg[3]"), std::string::npos);
  EXPECT_EQ(CountLines(run.err), 2) << "x is the script's own: " << run.err;
}

TEST(CommandLine, HelpPointsToTheScriptApi) {
  const ProgramRun run = RunAgsiHost({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("README.md, sections \"Writing a stimulus script\" and \"Running firmware\""),
            std::string::npos)
      << run.out;
  // The sections are there to be found.
  const std::string readme = ReadFile(std::string(EXAMPLES_FOLDER) + "/../README.md");
  EXPECT_NE(readme.find("### Writing a stimulus script"), std::string::npos);
  EXPECT_NE(readme.find("## Running firmware"), std::string::npos);
}

// A display named in the environment with nothing behind it: headless with
// one line saying why, or with --gui one line and exit status 2.
TEST(Display, ADisplayWithoutAServerFallsBackToHeadlessOrRefusesGui) {
  const std::string script = WriteScript("hello.lua", "print('ran')\n");
  const std::pair<std::vector<std::string>, const char*> displays[] = {
      {{"DISPLAY=:4711"}, "no X server answers at DISPLAY=:4711"},
      {{"WAYLAND_DISPLAY=agsi-host-no-compositor"},
       "no Wayland compositor answers at WAYLAND_DISPLAY=agsi-host-no-compositor"},
  };
  for (const auto& [environment, why] : displays) {
    const ProgramRun headless = RunAgsiHostWith({script}, testing::RunSetting().WithEnvironment(environment));
    EXPECT_EQ(headless.status, 0) << headless.err;
    EXPECT_EQ(headless.err, std::string("agsi-host: ") + why + ": running headless\n");
    EXPECT_NE(headless.out.find("ran\n"), std::string::npos);
    const ProgramRun gui = RunAgsiHostWith({"--gui", script}, testing::RunSetting().WithEnvironment(environment));
    EXPECT_EQ(gui.status, 2) << gui.err;
    EXPECT_EQ(gui.err, std::string("agsi-host: --gui needs a display: ") + why + "\n");
    EXPECT_EQ(gui.out, "");
  }
}

}  // namespace
}  // namespace agsi::host::program
