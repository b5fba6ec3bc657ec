// agsi-host --firmware as a user runs it: programs assembled by agsi-asm in
// the build, run by the built host with our plug-ins, alone or with a
// script at the bench; the printout, the exit status, the JSON report read
// back by Python's json module, and the trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "program_run.h"

namespace agsi::host::program {
namespace {

using testing::ProgramRun;
using testing::RunAgsiHost;
using testing::WriteScript;

std::string Program(const std::string& name) { return std::string(FIRMWARE_PROGRAMS) + "/" + name + ".hex"; }
std::string Map(const std::string& name) { return std::string(FIRMWARE_PROGRAMS) + "/" + name + ".map"; }

// The JSON file as Python's json module reads it, flattened to
// "stop.reason" -> "jump-to-self", "cpu.R2" -> "15", "lcd.0" -> "OK ...";
// a key "has.cpu" etc. for each top-level member; "error" when the file
// is no JSON.
std::map<std::string, std::string> ReadJson(const std::string& path) {
  const std::string reader = WriteScript("read_json.py", R"py(
import json, sys
try:
    data = json.load(open(sys.argv[1], encoding="utf-8"))
except Exception as e:
    print("error=" + str(e).replace("\n", " "))
    sys.exit(0)
def put(key, value):
    if isinstance(value, bool) or not isinstance(value, (int, str)) and value is not None:
        raise SystemExit("unexpected value at " + key)
    print(key + "=" + ("null" if value is None else str(value)).replace("\n", "\\n"))
for key in data:
    print("has." + key + "=1")
for key, value in data.items():
    if isinstance(value, dict):
        for inner, item in value.items(): put(key + "." + inner, item)
    elif isinstance(value, list):
        for index, item in enumerate(value): put(key + "." + str(index), item)
    else:
        put(key, value)
)py");
  std::map<std::string, std::string> fields;
  const std::string command = std::string(PYTHON3) + " " + reader + " " + path;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {{"error", "cannot run python3"}};
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) fields[text.substr(0, equals)] = text.substr(equals + 1);
  }
  pclose(pipe);
  return fields;
}

// 5 + 4 + 3 + 2 + 1 into R2. By hand: 2 MOVs, 5 rounds of ADD, SUB, JMPR
// cc_NZ (taken 4 times) and the final JMPR cc_UC to itself: 18
// instructions; 2 cycles each, a taken jump 4: 4 + 5 * 4 + 4 * 4 + 2 + 4 = 46.
TEST(Firmware, AProgramAloneRunsUntilItJumpsToItselfAndTheReportSaysWhere) {
  const std::string json = WriteScript("sum.json", "");
  const ProgramRun run =
      RunAgsiHost({"--firmware", Program("sum_loop"), "--symbols", Map("sum_loop"), "--report-json", json});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("program stopped at 00'000A done (JMPR cc_UC, $) after 18 instructions, 46 cycles: "
                         "a jump to itself with interrupts disabled\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("R2=000F"), std::string::npos) << run.out;

  const auto fields = ReadJson(json);
  ASSERT_EQ(fields.count("error"), 0u) << fields.at("error");
  EXPECT_EQ(fields.at("stop.reason"), "jump-to-self");
  EXPECT_EQ(fields.at("stop.address"), "10");
  EXPECT_EQ(fields.at("cycles"), "46");
  EXPECT_EQ(fields.at("instructions"), "18");
  EXPECT_EQ(fields.at("cpu.R2"), "15");
  EXPECT_EQ(fields.at("cpu.R1"), "0");
  EXPECT_EQ(fields.at("cpu.IP"), "10");
  EXPECT_EQ(fields.at("cpu.CSP"), "0");
  for (const char* name : {"R0", "R15", "PSW", "SP", "CP", "DPP0", "DPP3", "MDH", "MDL", "MDC"}) {
    EXPECT_EQ(fields.count(std::string("cpu.") + name), 1u) << name;
  }
  EXPECT_EQ(fields.at("console"), "");
  EXPECT_EQ(fields.at("vtr.LCD_STATUS"), "0");
  // The display was never switched on: the LCD shows no text.
  EXPECT_EQ(fields.at("lcd.0"), "");
  EXPECT_EQ(fields.count("lcd.1"), 0u);
}

TEST(Firmware, AScriptOnlyRunWritesItsJsonWithoutTheProcessor) {
  const std::string json = WriteScript("script.json", "");
  const std::string script = WriteScript("plain.lua", "wait(1000)\n");
  const ProgramRun run = RunAgsiHost({"--report-json", json, script});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto fields = ReadJson(json);
  ASSERT_EQ(fields.count("error"), 0u) << fields.at("error");
  EXPECT_EQ(fields.at("stop.reason"), "script-finished");
  EXPECT_EQ(fields.at("stop.address"), "null");
  EXPECT_EQ(fields.at("cycles"), "1000");
  EXPECT_EQ(fields.count("has.cpu"), 0u);
  EXPECT_EQ(fields.count("has.instructions"), 0u);
  EXPECT_EQ(fields.at("has.vtr"), "1");
  EXPECT_EQ(fields.at("vtr.PORT2"), std::to_string(0x3F00));
}

TEST(Firmware, AnLcdDriverInMachineCodeDrivesGlyphpane) {
  const std::string json = WriteScript("lcd.json", "");
  // No window is opened: the report and the JSON take the rows from the
  // plug-in all the same.
  const ProgramRun run = RunAgsiHost({"--firmware", Program("lcd_ok"), "--report-json", json});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("|OK                      |"), std::string::npos) << run.out;
  const auto fields = ReadJson(json);
  ASSERT_EQ(fields.count("error"), 0u) << fields.at("error");
  EXPECT_EQ(fields.at("stop.reason"), "jump-to-self");
  EXPECT_EQ(fields.at("lcd.0"), "OK                      ");
  EXPECT_EQ(fields.at("lcd.1"), "                        ");
  // The module is busy for 393680 cycles after power-on: the program polled
  // the busy flag at least that long.
  EXPECT_GT(std::stoull(fields.at("cycles")), 393680u);
}

TEST(Firmware, BadProgramsAreRefusedBeforeAnythingRuns) {
  const std::string badChecksum = WriteScript("bad.hex", ":02000000E051CC\n:00000001FF\n");
  const std::string beyond = WriteScript("beyond.hex", ":020000040100F9\n:02000000E051CD\n:00000001FF\n");
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {badChecksum, "agsi-host: " + badChecksum + ": line 1: bad checksum CC (the record's bytes give CD)\n"},
      {beyond, "agsi-host: " + beyond +
                   ": data at 0x1000000 to 0x1000001 lies beyond the chip's 24-bit address space (up to 0xFFFFFF)\n"},
      {"/nonexistent/p.hex", "agsi-host: cannot read the firmware /nonexistent/p.hex: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunAgsiHost({"--firmware", c.file});
    EXPECT_EQ(run.status, 2) << c.file;
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "") << "nothing ran";
  }
}

TEST(Firmware, AProgramThatFaultsFailsTheRunAndSaysWhere) {
  // MOV R1, #1 / MOV R2, [R1]: a word read at an odd address; the trap's
  // vector (0x28) holds no code.
  const std::string hex = WriteScript("odd.hex",
                                      // E0 11 (MOV R1,#1), A8 21 (MOV R2,[R1]), 0D FF (JMPR cc_UC, $):
                                      // 06+E0+11+A8+21+0D+FF = 0x2CC, checksum 0x34.
                                      ":06000000E011A8210DFF34\n:00000001FF\n");
  const ProgramRun run = RunAgsiHost({"--firmware", hex});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("program stopped at 00'0002 (MOV R2, [R1])"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("a trap whose vector holds no code"), std::string::npos) << run.out;
}

TEST(Firmware, TheScriptCannotReachAProcessorThatIsNotThere) {
  const char* calls[] = {"cpu.reg('R1')", "cpu.set_reg('R1', 1)", "cpu.step()", "cpu.run(10)",
                         "cpu.run_until('main', 10)", "cpu.breakpoint(0)", "cpu.watch(0, 'read')",
                         "cpu.disassemble(0)", "cpu.symbols('x.map')", "cpu.pc()"};
  for (const char* call : calls) {
    const std::string script = WriteScript("nofw.lua", std::string("wait(1)\nlocal x = ") + call + "\n");
    const ProgramRun run = RunAgsiHost({script});
    EXPECT_EQ(run.status, 1) << call;
    const std::string name = std::string(call).substr(0, std::string(call).find('('));
    EXPECT_NE(run.err.find("nofw.lua:2: " + name +
                           ": no program runs on the chip: start agsi-host with --firmware FILE.hex"),
              std::string::npos)
        << call << ": " << run.err;
  }
  const std::string console = WriteScript("noconsole.lua", "print(console())\n");
  const ProgramRun run = RunAgsiHost({console});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("noconsole.lua:1: console: no program runs on the chip"), std::string::npos) << run.err;
}

// The counter program: start: MOV R1, #0 / loop: ADD R1, #1 / JMPR cc_UC,
// loop; each instruction in its 2-byte form, so loop is at 2 and the jump
// at 4.
TEST(Firmware, TheScriptIsTheUserAtTheBench) {
  const std::string script = WriteScript("bench.lua", R"lua(
expect(cpu.symbols(arg[1]) == 2, "two symbols: start and loop")
expect(cpu.pc() == 0, "the program starts at its reset vector")
wait(100)
expect(clock() >= 100, "wait lets time pass")
expect(cpu.reg("R1") > 0, "and the program ran meanwhile")
expect(cpu.instructions() > 0)

cpu.breakpoint("loop")
local stop = cpu.run(1000)
expect(stop and stop.reason == "breakpoint", "cpu.run stops at a breakpoint")
expect(stop.address == cpu.address("loop") and cpu.pc() == 2)
expect(cpu.where() == "loop")
local before = cpu.reg("R1")
expect(cpu.step(1) == nil, "one instruction, no stop")
expect(cpu.reg("R1") == before + 1, "ADD R1, #1 ran")
expect(cpu.where() == "loop+2")
stop = cpu.step(5)
expect(stop and stop.reason == "breakpoint" and cpu.pc() == 2, "the jump back meets the breakpoint")
cpu.breakpoint("loop", false)

cpu.set_reg("R1", 0x1234)
cpu.step(2)
expect(cpu.reg("R1") == 0x1235, "set_reg changes what the program computes")
expect(cpu.run_until(function() return cpu.reg("R1") == 0x1240 end, 1000) > 0)
expect(cpu.reg("R1") == 0x1240)
expect(cpu.run_until("loop", 100) > 0, "run_until a label: the next arrival")
expect(cpu.pc() == 2)
-- Standing at the label (come to by steps, not by a stop), run_until waits
-- for the next arrival: one round of ADD (2 cycles) and the taken jump (4).
cpu.step(2)
expect(cpu.pc() == 2)
expect(cpu.run_until("loop", 100) == 6, "a whole round from the label back to it")
expect(cpu.pc() == 2)
local ok, message = pcall(cpu.run_until, "start", 200)
expect(not ok and message:find("start not reached within 200 cycles"), message)
expect(cpu.disassemble("loop", 2):find("ADD R1, #1h"), cpu.disassemble("loop", 2))
expect(cpu.ended() == nil, "the counter never stops by itself")
local loaded, problem = pcall(cpu.symbols, "/nonexistent/x.map")
expect(not loaded and problem:find("cannot read the symbol map /nonexistent/x.map: No such file or directory", 1, true),
       problem)
print("bench done at R1=" .. string.format("%04X", cpu.reg("R1")))
)lua");
  const ProgramRun run = RunAgsiHost({"--firmware", Program("counter"), script, Map("counter")});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("bench done at R1="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("program running at 00'"), std::string::npos) << run.out;
}

TEST(Firmware, TheTraceHasALinePerInstructionWithTheRegistersItChanged) {
  const ProgramRun run = RunAgsiHost({"--firmware", Program("sum_loop"), "--symbols", Map("sum_loop"), "--trace-cpu"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < run.err.size()) {
    const std::size_t end = run.err.find('\n', start);
    lines.push_back(run.err.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 18u) << run.err;
  EXPECT_EQ(lines[0], "           0  00'0000  E0 51        MOV R1, #5h  <start>  ; R1=0005");
  // ADD R2, R1 in the first round: 0 + 5, no flag set.
  EXPECT_EQ(lines[2], "           4  00'0004  00 21        ADD R2, R1  <loop>  ; R2=0005 PSW=0000");
  EXPECT_EQ(lines[17], "          42  00'000A  0D FF        JMPR cc_UC, 0Ah  <done>");
}

// What the program sends through ASC0 is the run's console: in the
// printout, in the JSON report and for the script's console().
TEST(Firmware, TheConsoleShowsWhatTheProgramSent) {
  const std::string json = WriteScript("console.json", "");
  const ProgramRun alone = RunAgsiHost({"--firmware", Program("console_hello"), "--report-json", json});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.out.find("Console (ASC0)\n  Hi\n  there\n"), std::string::npos) << alone.out;
  EXPECT_EQ(ReadJson(json).at("console"), "Hi\\nthere") << "the JSON string holds an escaped line feed";

  const std::string script = WriteScript("console.lua", R"lua(
wait_until(function() return console() == "Hi\nthere" end, 100000)
print("console seen at cycle " .. clock())
)lua");
  const ProgramRun bench = RunAgsiHost({"--firmware", Program("console_hello"), script});
  ASSERT_EQ(bench.status, 0) << bench.err;
  EXPECT_NE(bench.out.find("console seen at cycle "), std::string::npos) << bench.out;
}

// The processor takes a plug-in's stop request to end its run; the whole
// run must end there too, not go on until the cycle limit.
TEST(Firmware, APluginsStopRequestEndsTheRun) {
  const std::string json = WriteScript("stop.json", "");
  const ProgramRun run = RunAgsiHost({"--plugin", STOPPING_PLUGIN, "--firmware", Program("write_stop"), "--cycles",
                                      "1000000", "--report-json", json});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("stopped by a plug-in"), std::string::npos) << run.out;
  const auto fields = ReadJson(json);
  EXPECT_EQ(fields.at("stop.reason"), "plugin-stop");
  EXPECT_LT(std::stoull(fields.at("cycles")), 100u) << "the program ran on after the request";
}

// The README's example: key_lcd.asm scans the panel's keys and writes each
// key's label to the LCD; key_lcd.lua clicks the keys and checks the LCD.
TEST(Firmware, TheExampleScriptClicksKeysAndTheProgramShowsThemOnTheLcd) {
  const ProgramRun run = RunAgsiHost({"--firmware", Program("examples/key_lcd"),
                                      std::string(EXAMPLES_FOLDER) + "/firmware/key_lcd.lua", "7", "+", "3", "=", "cos"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("LCD shows: 7+3=c "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("|7+3=c                   |"), std::string::npos) << run.out;
}

// The dump's cpu.ip, read back through gtkwave's converters: (time in the
// dump's 10 ns units, value) at each change.
std::vector<std::pair<uint64_t, uint64_t>> ProgramCounterWave(const std::string& vcd) {
  const std::string fst = vcd + ".fst";
  const std::string back = vcd + ".back.vcd";
  EXPECT_EQ(std::system((std::string(VCD2FST) + " '" + vcd + "' '" + fst + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(std::system((std::string(FST2VCD) + " '" + fst + "' > '" + back + "' 2>/dev/null").c_str()), 0);
  std::ifstream file(back);
  std::vector<std::pair<uint64_t, uint64_t>> changes;
  std::vector<std::string> scopes;
  std::string word, code;
  uint64_t time = 0;
  while (file >> word) {
    if (word == "$scope") {
      std::string kind, name;
      file >> kind >> name;
      scopes.push_back(name);
    } else if (word == "$upscope") {
      if (!scopes.empty()) scopes.pop_back();
    } else if (word == "$var") {
      std::string kind, width, id, name;
      file >> kind >> width >> id >> name;
      if (!scopes.empty() && scopes.back() == "cpu" && name == "ip") code = id;
    } else if (word[0] == '#') {
      time = std::stoull(word.substr(1));
    } else if (word[0] == 'b') {
      std::string id;
      file >> id;
      if (id == code) changes.emplace_back(time, std::stoull(word.substr(1), nullptr, 2));
    }
  }
  return changes;
}

// sum_loop by hand: the instruction at each cycle (2 cycles each, a taken
// jump 4); at 20 MHz the dump's unit is 10 ns, 5 units a cycle.
TEST(Firmware, TheWaveformsFollowTheProgramCounter) {
  const std::string vcd = WriteScript("sum.vcd", "");
  const ProgramRun run = RunAgsiHost({"--firmware", Program("sum_loop"), "--vcd", vcd});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::pair<uint64_t, uint64_t>> wanted = {{0, 0}, {10, 2}};
  uint64_t cycle = 4;
  for (int round = 0; round < 5; ++round) {
    wanted.emplace_back(cycle * 5, 4);        // ADD R2, R1
    wanted.emplace_back((cycle + 2) * 5, 6);  // SUB R1, #1
    wanted.emplace_back((cycle + 4) * 5, 8);  // JMPR cc_NZ, loop
    cycle += round < 4 ? 8 : 6;               // 2 + 2 + 4 when taken (four times), 2 + 2 + 2 not
  }
  wanted.emplace_back(cycle * 5, 0xA);  // JMPR cc_UC, done at cycle 42
  EXPECT_EQ(ProgramCounterWave(vcd), wanted);
}

}  // namespace
// A chip register that nothing models is storage: it keeps what the program
// writes, and --trace names it once, at its first access.
TEST(Firmware, TheTraceNamesEachChipRegisterThatIsNotModelledOnce) {
  const std::string json = WriteScript("unmodelled.json", "");
  const ProgramRun run = RunAgsiHost({"--trace", "--firmware", Program("unmodelled_sfr"), "--report-json", json});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const auto count = [&run](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = run.err.find(text); at != std::string::npos; at = run.err.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("P3 (0xFFC4) is not modelled: it keeps what the program writes"), 1u) << run.err;
  EXPECT_EQ(count("ADCON (0xFFA0) is not modelled"), 1u) << run.err;
  // MOV P3, #1234h is 4 bytes at 00'0000: the note names that instruction.
  EXPECT_NE(run.err.find("at 00'0000: P3 (0xFFC4)"), std::string::npos) << run.err;
  const auto fields = ReadJson(json);
  ASSERT_EQ(fields.count("error"), 0u) << fields.at("error");
  EXPECT_EQ(fields.at("cpu.R1"), std::to_string(0x5678));
  // Without --trace the run says nothing of it.
  const ProgramRun quiet = RunAgsiHost({"--firmware", Program("unmodelled_sfr")});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("not modelled"), std::string::npos) << quiet.err;
}

}  // namespace agsi::host::program
