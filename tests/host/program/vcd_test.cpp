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

#include <cstdlib>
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
  uint64_t end = 0;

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

// A VCD file as fst2vcd writes it: scopes, vars, then times and values.
Waveforms ParseVcd(const std::string& path) {
  Waveforms waves;
  std::ifstream file(path);
  std::map<std::string, std::string> names;  // code -> scope.name
  std::vector<std::string> scopes;
  std::string word;
  uint64_t time = 0;
  while (file >> word) {
    if (word == "$timescale") {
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
      waves.end = std::max(waves.end, time);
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

}  // namespace
}  // namespace agsi::host::program
