// --vcd as a waveform viewer sees it: the built program writes the dump,
// gtkwave's vcd2fst converts it into its own format and fst2vcd writes it
// out again; the values read back are checked against the run, and drawn
// as a picture of the calculator's ports.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "program_run.h"

namespace agsi::host::program {
namespace {

// One signal's value changes: (time, value) in the dump's units.
using Changes = std::vector<std::pair<uint64_t, uint64_t>>;

struct Waveforms {
  std::string timescale;
  std::map<std::string, int> widths;        // "sfr.P2" -> 16
  std::map<std::string, Changes> changes;   // by scope.name
  std::map<std::string, std::vector<std::pair<uint64_t, std::string>>> texts;  // string signals
  std::vector<uint64_t> times;              // every time stamp, in the file's order
  uint64_t end = 0;

  // A string signal's value at a time.
  std::string TextAt(const std::string& name, uint64_t time) const {
    std::string value;
    const auto found = texts.find(name);
    if (found == texts.end()) return value;
    for (const auto& [when, text] : found->second) {
      if (when > time) break;
      value = text;
    }
    return value;
  }

  const Changes& Of(const std::string& name) const {
    static const Changes none;
    const auto found = changes.find(name);
    return found == changes.end() ? none : found->second;
  }
  // The value at a time.
  uint64_t At(const std::string& name, uint64_t time) const {
    uint64_t value = 0;
    for (const auto& [when, v] : Of(name)) {
      if (when > time) break;
      value = v;
    }
    return value;
  }
};

// A string value with its escapes (\ooo as fst2vcd writes them, \xHH).
std::string DecodeVcdString(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      bytes += text[i];
    } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (i + 3 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
      i += 3;
    }
  }
  return bytes;
}

// A VCD file as fst2vcd writes it: scopes, vars, then times and values.
Waveforms ParseVcd(const std::string& path) {
  Waveforms waves;
  std::ifstream file(path);
  std::map<std::string, std::string> names;  // code -> scope.name
  std::vector<std::string> scopes;
  std::string word;
  uint64_t time = 0;
  while (file >> word) {
    if (word == "$comment" || word == "$date" || word == "$version") {
      while (file >> word && word != "$end") {
      }
    } else if (word == "$timescale") {
      std::string unit;
      while (file >> unit && unit != "$end") waves.timescale += unit;
    } else if (word == "$scope") {
      std::string kind, name;
      file >> kind >> name;
      scopes.push_back(name);
    } else if (word == "$upscope") {
      if (!scopes.empty()) scopes.pop_back();
    } else if (word == "$var") {
      std::string kind, code, name;
      int width = 0;
      file >> kind >> width >> code >> name;
      const std::string full = (scopes.empty() ? std::string() : scopes.back() + ".") + name;
      names[code] = full;
      waves.widths[full] = width;
    } else if (word[0] == '#') {
      time = std::stoull(word.substr(1));
      waves.times.push_back(time);
      waves.end = std::max(waves.end, time);
    } else if (word[0] == 's') {
      std::string code;
      file >> code;
      if (names.count(code) != 0) waves.texts[names[code]].emplace_back(time, DecodeVcdString(word.substr(1)));
    } else if (word[0] == 'b' || word[0] == 'B') {
      std::string code;
      file >> code;
      if (names.count(code) != 0) waves.changes[names[code]].emplace_back(time, std::stoull(word.substr(1), nullptr, 2));
    } else if ((word[0] == '0' || word[0] == '1') && word.size() > 1 && names.count(word.substr(1)) != 0) {
      waves.changes[names[word.substr(1)]].emplace_back(time, word[0] == '1' ? 1 : 0);
    }
  }
  return waves;
}

// The dump converted by gtkwave's tools and written back as VCD.
Waveforms ReadBack(const std::string& vcd) {
  const std::string fst = vcd + ".fst";
  const std::string back = vcd + ".back.vcd";
  const std::string convert = std::string(VCD2FST) + " '" + vcd + "' '" + fst + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(convert.c_str()), 0) << convert;
  const std::string dump = std::string(FST2VCD) + " '" + fst + "' > '" + back + "' 2>/dev/null";
  EXPECT_EQ(std::system(dump.c_str()), 0) << dump;
  return ParseVcd(back);
}

constexpr uint64_t kUnitsPerCycle = 5;  // 10 ns units at 20 MHz: a cycle is 50 ns

TEST(Waveforms, TheLcdIsBusyFor740CyclesAfterEveryAccess) {
  const std::string vcd = testing::MakeFolder("vcd") + "/lcd.vcd";
  const testing::ProgramRun run = testing::RunAgsiHost({"--vcd", vcd, std::string(EXAMPLES_FOLDER) + "/lcd_hello.lua"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Waveforms waves = ReadBack(vcd);
  EXPECT_EQ(waves.timescale, "10ns");
  for (const char* name : {"vtr.LCD_STATUS", "vtr.KEY0", "vtr.LED5", "vtr.PORT2", "sfr.P2", "sfr.DP2", "sfr.P8",
                           "sfr.DP8", "sfr.ADDRSEL3", "sfr.BUSCON3", "bus.address", "bus.data", "bus.read",
                           "bus.write"}) {
    EXPECT_EQ(waves.widths.count(name), 1u) << name;
  }
  EXPECT_EQ(waves.widths.at("vtr.LCD_STATUS"), 16);
  EXPECT_EQ(waves.widths.at("vtr.LED0"), 8);
  EXPECT_EQ(waves.widths.at("bus.address"), 24);
  // The chip select as the program set it.
  EXPECT_EQ(waves.At("sfr.ADDRSEL3", waves.end), 0x0400u);
  EXPECT_EQ(waves.At("sfr.BUSCON3", waves.end), 0x0600u);

  // Every write to the controller makes it busy; the first read of the
  // status that finds it idle comes 740 cycles after the write.
  int writes = 0;
  for (const auto& [time, strobe] : waves.Of("bus.write")) {
    if (strobe != 1) continue;
    const uint64_t address = waves.At("bus.address", time);
    if (address != 0x40000 && address != 0x40001) continue;
    uint64_t lastBusy = 0;
    uint64_t firstIdle = 0;
    for (const auto& [readTime, readStrobe] : waves.Of("bus.read")) {
      if (readTime <= time || readStrobe != 1 || waves.At("bus.address", readTime) != 0x40002) continue;
      if ((waves.At("bus.data", readTime) & 0x80) != 0) {
        lastBusy = readTime;
      } else {
        firstIdle = readTime;
        break;
      }
    }
    // The last access has no poll after it; clear display keeps the
    // controller busy for no time at all.
    if (firstIdle == 0 || lastBusy == 0) continue;
    ++writes;
    EXPECT_EQ(firstIdle - time, 740 * kUnitsPerCycle) << "write at " << time;
    EXPECT_EQ(firstIdle - lastBusy, 2 * kUnitsPerCycle) << "polled every access";
  }
  EXPECT_GE(writes, 30) << "the instructions and characters of lcd_hello";
}

// The calculator's ports over a key press: the picture for the README.
void DrawPorts(const Waveforms& waves, uint64_t from, uint64_t to, const QString& path) {
  const std::vector<std::pair<std::string, int>> rows = {
      {"sfr.P2", 0x3F}, {"sfr.P8", 0xFF}, {"vtr.PORT2", 0x3F00}, {"vtr.KEY5", 0xFF}, {"vtr.LED0", 0xFF}, {"vtr.LED1", 0xFF}};
  constexpr int kLabel = 110, kWidth = 1100, kRow = 34;
  QImage image(kLabel + kWidth + 10, kRow * static_cast<int>(rows.size()) + 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
  const auto x = [&](uint64_t t) {
    return kLabel + static_cast<int>(static_cast<double>(t - from) / static_cast<double>(to - from) * kWidth);
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& [name, mask] = rows[r];
    const int top = 10 + static_cast<int>(r) * kRow;
    painter.setPen(Qt::black);
    painter.drawText(QRect(4, top, kLabel - 8, kRow - 8), Qt::AlignVCenter, QString::fromStdString(name));
    uint64_t start = from;
    uint64_t value = waves.At(name, from) & static_cast<uint64_t>(mask);
    auto segment = [&](uint64_t end) {
      const QRect box(x(start), top + 4, std::max(1, x(end) - x(start)), kRow - 12);
      painter.setPen(QColor(0, 110, 0));
      painter.drawLine(box.topLeft(), box.topRight());
      painter.drawLine(box.bottomLeft(), box.bottomRight());
      painter.drawLine(box.topLeft(), box.bottomLeft());
      if (box.width() > 26) {
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("%1").arg(value, 0, 16).toUpper());
      }
    };
    for (const auto& [time, v] : waves.Of(name)) {
      if (time <= from) continue;
      if (time >= to) break;
      const uint64_t masked = v & static_cast<uint64_t>(mask);
      if (masked == value) continue;
      segment(time);
      start = time;
      value = masked;
    }
    segment(to);
  }
  painter.setPen(Qt::darkGray);
  painter.drawText(QRect(kLabel, image.height() - 26, kWidth, 20), Qt::AlignLeft,
                   QStringLiteral("%1 us of simulated time at 20 MHz (%2 cycles), from cycle %3")
                       .arg(static_cast<double>(to - from) * 1e-2, 0, 'f', 0)
                       .arg((to - from) / kUnitsPerCycle)
                       .arg(from / kUnitsPerCycle));
  painter.end();
  ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

TEST(Waveforms, TheCalculatorsDigitsRefreshOnPort8AndAKeyShowsOnPort2) {
  const std::string vcd = testing::MakeFolder("vcd") + "/calculator.vcd";
  const testing::ProgramRun run =
      testing::RunAgsiHost({"--vcd", vcd, std::string(EXAMPLES_FOLDER) + "/calculator.lua", "12+34=", "46"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Waveforms waves = ReadBack(vcd);

  // The six scan lines are selected one after the other, and port 8 carries
  // a segment pattern for each: the digits' refresh.
  std::map<int, std::set<uint64_t>> patternsByLine;
  for (const auto& [time, value] : waves.Of("sfr.P8")) {
    const uint64_t scan = waves.At("sfr.P2", time) & 0x3F;
    for (int line = 0; line < 6; ++line) {
      if (scan == (0x3Fu & ~(1u << line))) patternsByLine[line].insert(value & 0xFF);
    }
  }
  std::set<int> refreshed;
  for (const auto& [time, value] : waves.Of("sfr.P2")) {
    for (int line = 0; line < 6; ++line) {
      if ((value & 0x3F) == (0x3Fu & ~(1u << line))) refreshed.insert(line);
    }
  }
  EXPECT_EQ(refreshed.size(), 6u) << "every scan line selected";
  // At the end the digits show 46: "6" on LED0, "4" on LED1 (segments
  // active low on port 8, active high in the registers).
  EXPECT_EQ(waves.At("vtr.LED0", waves.end), 0x7Du);
  EXPECT_EQ(waves.At("vtr.LED1", waves.end), 0x66u);
  // The firmware feeds the LCD without polling its busy flag: the rows
  // hold what the controller took, the expression and the result.
  EXPECT_EQ(waves.TextAt("lcd.row1", waves.end), "12+34=46                ");
  EXPECT_EQ(waves.TextAt("lcd.row2", waves.end), "                      46");

  // Key "1" (KEY5 bit 4) held: with scan line 5 low, return line 4 (PORT2
  // bit 12) reads low. Values at one instant count as they stand after it.
  uint64_t pressed = 0;
  for (const auto& [time, value] : waves.Of("vtr.PORT2")) {
    if ((waves.At("vtr.PORT2", time) & (1u << 12)) == 0 && (waves.At("vtr.KEY5", time) & (1u << 4)) != 0) {
      pressed = time;
      break;
    }
  }
  ASSERT_NE(pressed, 0u) << "key 1 never reached PORT2";
  EXPECT_EQ(waves.At("sfr.P2", pressed) & 0x3F, 0x3Fu & ~(1u << 5));

  // The picture: a stretch of the run around the first key press (text
  // needs the application object of Qt's GUI).
  static int argc = 1;
  static char name[] = "agsi_host_program_tests";
  static char* argv[] = {name, nullptr};
  const QGuiApplication application(argc, argv);
  const uint64_t from = pressed > 400 ? pressed - 400 : 0;
  const QString picture = QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/calculator-ports.png");
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  DrawPorts(waves, from, from + 3000, picture);
  const QImage drawn(picture);
  ASSERT_FALSE(drawn.isNull());
  EXPECT_GT(drawn.width(), 900);
}


std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

TEST(Waveforms, TheLcdSignalsShowWhatTheControllersOwnWindowShows) {
  const std::string vcd = testing::MakeFolder("vcd") + "/display.vcd";
  const testing::ProgramRun run =
      testing::RunAgsiHost({"--vcd", vcd, "--vcd-signals", "lcd.*", std::string(TEST_SCRIPTS) + "/lcd_display.lua"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Waveforms waves = ReadBack(vcd);
  EXPECT_EQ(waves.widths.size(), 3u) << "lcd.row1, lcd.row2, lcd.counter and nothing else";
  EXPECT_EQ(waves.widths.count("lcd.counter"), 1u);
  int checks = 0;
  for (const std::string& line : Split(run.out, '\n')) {
    if (line.rfind("CHECK ", 0) != 0) continue;
    const std::vector<std::string> fields = Split(line.substr(6), '|');
    ASSERT_EQ(fields.size(), 4u) << line;
    const uint64_t time = std::stoull(fields[0]) * kUnitsPerCycle;
    ++checks;
    EXPECT_EQ(waves.TextAt("lcd.row1", time), fields[1]) << "row 1 at check " << checks << ": " << line;
    EXPECT_EQ(waves.TextAt("lcd.row2", time), fields[2]) << "row 2 at check " << checks << ": " << line;
    EXPECT_EQ(waves.At("lcd.counter", time), std::stoull(fields[3])) << "counter at check " << checks << ": " << line;
  }
  EXPECT_EQ(checks, 15);
}

TEST(Waveforms, TheLcdRowsOfLcdHelloEndAsTheReportShowsThem) {
  const std::string vcd = testing::MakeFolder("vcd") + "/hello.vcd";
  const testing::ProgramRun run =
      testing::RunAgsiHost({"--vcd", vcd, "--open-windows", std::string(EXAMPLES_FOLDER) + "/lcd_hello.lua"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Waveforms waves = ReadBack(vcd);
  // The display is shifted right by one column; the cursor blinks after
  // the second line, on a blank.
  EXPECT_EQ(waves.TextAt("lcd.row1", waves.end), " Hello, world!          ");
  EXPECT_EQ(waves.TextAt("lcd.row2", waves.end), " 80C166 LCD demo        ");
  EXPECT_NE(run.out.find("| Hello, world!          |"), std::string::npos) << run.out;
  // The counter as the program last read it from the status byte.
  uint64_t lastStatus = 0;
  for (const auto& [time, strobe] : waves.Of("bus.read")) {
    if (strobe == 1 && waves.At("bus.address", time) == 0x40002) lastStatus = waves.At("bus.data", time);
  }
  EXPECT_EQ(waves.At("lcd.counter", waves.end), lastStatus & 0x7F);
  EXPECT_EQ(waves.At("lcd.counter", waves.end), 0x40u + 15) << "after the 15 characters of line 2";
}

struct Selection {
  const char* name;
  const char* patterns;
  std::set<std::string> chosen;
};

void PrintTo(const Selection& s, std::ostream* os) { *os << s.name; }

class SignalPatterns : public ::testing::TestWithParam<Selection> {};

TEST_P(SignalPatterns, ChooseTheSignals) {
  const std::string vcd = testing::MakeFolder("vcd") + "/chosen.vcd";
  const testing::ProgramRun run = testing::RunAgsiHost(
      {"--vcd", vcd, "--vcd-signals", GetParam().patterns, std::string(EXAMPLES_FOLDER) + "/lcd_hello.lua"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Waveforms waves = ReadBack(vcd);
  std::set<std::string> chosen;
  for (const auto& [name, width] : waves.widths) chosen.insert(name);
  EXPECT_EQ(chosen, GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SignalPatterns,
    ::testing::Values(
        Selection{"PortsAndDigits", "sfr.P*,vtr.LED*",
                  {"sfr.P2", "sfr.P8", "vtr.LED0", "vtr.LED1", "vtr.LED2", "vtr.LED3", "vtr.LED4", "vtr.LED5"}},
        Selection{"AnyCase", "SFR.dp?", {"sfr.DP2", "sfr.DP8"}},
        Selection{"OneSignalAndAScope", "bus.*,vtr.LCD_STATUS",
                  {"bus.address", "bus.data", "bus.read", "bus.write", "vtr.LCD_STATUS"}},
        Selection{"Brackets", "vtr.KEY[05]", {"vtr.KEY0", "vtr.KEY5"}}),
    [](const ::testing::TestParamInfo<Selection>& param) { return std::string(param.param.name); });

TEST(Waveforms, AStretchOfTheRunStartsWithTheValuesAsTheyStand) {
  const std::string folder = testing::MakeFolder("vcd");
  const std::string script = std::string(EXAMPLES_FOLDER) + "/lcd_hello.lua";
  ASSERT_EQ(testing::RunAgsiHost({"--vcd", folder + "/whole.vcd", script}).status, 0);
  // 400000 cycles to 21 ms (420000 cycles at 20 MHz): dump times 2000000 to 2100000.
  const testing::ProgramRun run = testing::RunAgsiHost(
      {"--vcd", folder + "/part.vcd", "--vcd-from", "400000", "--vcd-to", "21ms", script});
  ASSERT_EQ(run.status, 0) << run.err;
  const Waveforms whole = ReadBack(folder + "/whole.vcd");
  const Waveforms part = ReadBack(folder + "/part.vcd");
  ASSERT_FALSE(part.times.empty());
  EXPECT_EQ(part.times.front(), 400000 * kUnitsPerCycle);
  EXPECT_EQ(part.end, 420000 * kUnitsPerCycle);
  for (const auto& [name, width] : whole.widths) {
    for (uint64_t time = 400000 * kUnitsPerCycle; time <= part.end; time += 2345) {
      ASSERT_EQ(part.At(name, time), whole.At(name, time)) << name << " at " << time;
      ASSERT_EQ(part.TextAt(name, time), whole.TextAt(name, time)) << name << " at " << time;
    }
    for (const auto& [time, value] : part.Of(name)) EXPECT_GE(time, 400000 * kUnitsPerCycle) << name;
  }
}

// At 7 Hz a cycle is no whole number of any unit: 1 ps units, in which 64
// bits hold about 1.29e8 cycles.
constexpr const char* kPastSixtyFourBits = R"(
  sfr.write("P2", 1)
  wait(200000000)
  sfr.write("P2", 2)
)";

TEST(Waveforms, ARunPastWhatTheUnitCountsEndsTheDumpWithAComment) {
  const std::string vcd = testing::MakeFolder("vcd") + "/slow.vcd";
  const testing::ProgramRun run =
      testing::RunAgsiHost({"--vcd", vcd, "--clock", "7", testing::WriteScript("slow.lua", kPastSixtyFourBits)});
  ASSERT_EQ(run.status, 0) << run.err;
  const Waveforms waves = ReadBack(vcd);
  EXPECT_TRUE(std::is_sorted(waves.times.begin(), waves.times.end())) << "times never go back";
  EXPECT_EQ(waves.timescale, "1ps");
  EXPECT_EQ(waves.At("sfr.P2", waves.end), 1u) << "nothing recorded after the cut";
  // The last time written, then why the dump ends there.
  const std::string text = ReadText(vcd);
  const std::size_t comment = text.find(": the time of cycle 200000002 passes what 64 bits count in units of 1 ps $end");
  ASSERT_NE(comment, std::string::npos) << text;
  EXPECT_EQ(text.find('#', comment), std::string::npos) << "no time after the cut: " << text;
}

TEST(Waveforms, AKnownEndOfTheRunChoosesAUnitInWhichItFits) {
  const std::string vcd = testing::MakeFolder("vcd") + "/fitted.vcd";
  const testing::ProgramRun run =
      testing::RunAgsiHost({"--vcd", vcd, "--vcd-signals", "sfr.P2", "--clock", "7", "--cycles", "3e8",
                            testing::WriteScript("slow.lua", kPastSixtyFourBits)});
  ASSERT_EQ(run.status, 0) << run.err;
  const Waveforms waves = ReadBack(vcd);
  // 3e8 cycles at 7 Hz are 4.3e7 s: 4.3e19 ps pass 64 bits, 4.3e18 units of 10 ps fit.
  EXPECT_EQ(waves.timescale, "10ps");
  EXPECT_TRUE(std::is_sorted(waves.times.begin(), waves.times.end()));
  const Changes& p2 = waves.Of("sfr.P2");
  ASSERT_EQ(p2.size(), 3u);  // 0 at the start, 1, 2
  // cycle 200000002 (after the first write and the wait) at 7 Hz: 2.857e22 fs, in 10 ps units, rounded
  EXPECT_EQ(p2.back(), (std::pair<uint64_t, uint64_t>{2857142885714285714, 2}));
}

TEST(Waveforms, AFileThatCannotBeWrittenSaysWhy) {
  const testing::ProgramRun run =
      testing::RunAgsiHost({"--vcd", "/dev/full", std::string(EXAMPLES_FOLDER) + "/lcd_hello.lua"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "agsi-host: cannot write the VCD file /dev/full: No space left on device\n");
  EXPECT_NE(run.out.find("script finished"), std::string::npos) << "the report comes all the same";
}

TEST(Waveforms, SelectionsThatCannotWorkAreCommandLineErrors) {
  const std::string script = testing::WriteScript("empty.lua", "");
  const std::string vcd = testing::MakeFolder("vcd") + "/none.vcd";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--vcd", vcd, "--vcd-signals", "sfr.Q*,nothing"},
       "agsi-host: --vcd-signals sfr.Q*,nothing selects no signal (the signals are vtr.*, sfr.*, bus.* and, with "
       "the LCD, lcd.*)"},
      {{"--vcd-signals", "sfr.*"}, "agsi-host: options --vcd-signals, --vcd-from and --vcd-to need --vcd FILE"},
      {{"--vcd", vcd, "--vcd-signals", "sfr.P2,"},
       "agsi-host: option --vcd-signals needs comma-separated signal patterns, as 'sfr.P*,vtr.LED*,lcd.*'"},
      {{"--vcd", vcd, "--vcd-from", "2ms", "--vcd-to", "40000"},
       "agsi-host: option --vcd-to (cycle 40000) must come after --vcd-from (cycle 40000)"},
      {{"--vcd", vcd, "--vcd-from", "soon"},
       "agsi-host: option --vcd-from needs a cycle (100000, 1e6, 250k) or a time (10ms, 2.5us, 1s)"},
      {{"--vcd", vcd, "--vcd-to", "1e12s"},
       "agsi-host: option --vcd-to is past the clock's last cycle at 20 MHz"}};
  for (const auto& [options, message] : cases) {
    std::vector<std::string> arguments = options;
    arguments.push_back(script);
    const testing::ProgramRun run = testing::RunAgsiHost(arguments);
    EXPECT_EQ(run.status, 2) << message;
    EXPECT_EQ(run.err.rfind(message, 0), 0u) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(vcd)) << "no file for a selection of nothing";
}
}  // namespace
}  // namespace agsi::host::program
