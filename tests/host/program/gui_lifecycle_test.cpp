// How a run with the main window ends, where its windows go, and what the
// chip's reset does, under a private X server: in-process sessions used as
// a user uses them, and the built program on the display.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

#include "host_session.h"
#include "main_window.h"
#include "program_run.h"
#include "script_driver.h"
#include "simulator.h"
#include "window_access.h"
#include "xcb_application.h"
#include "xvfb_server.h"

namespace agsi::host::program {
namespace {

using testing::ProgramRun;
using testing::XvfbServer;

class SessionUnderWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<XvfbServer>(XvfbServer::WindowManager::kOpenbox);
    ASSERT_TRUE(server_->Running()) << server_->Error();
    application_ = testing::StartXcbApplication();
  }

  void TearDown() override {
    session_.reset();
    application_.reset();
    server_.reset();
  }

  MainWindow& StartSession(const std::vector<std::string>& extra, const std::string& script) {
    std::vector<std::string> arguments = extra;
    arguments.push_back(script);
    Options options = std::get<Options>(ParseOptions(arguments));
    options.display = DisplayMode::kGui;
    session_ = std::make_unique<HostSession>(options, out_, err_);
    EXPECT_EQ(session_->Prepare(), kExitSuccess) << err_.str();
    session_->StartGui();
    return *session_->mainWindow();
  }

  // The command of that text (the last such action: the menu "&Run" has
  // one of its own before its command "&Run").
  QAction* Action(MainWindow& main, const char* text) {
    QAction* found = nullptr;
    for (QAction* action : main.findChildren<QAction*>()) {
      if (action->text() == QLatin1String(text)) found = action;
    }
    if (found == nullptr) ADD_FAILURE() << "no action " << text;
    return found;
  }

  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<HostSession> session_;
  std::ostringstream out_, err_;
};

// With --gui and nothing that bounds the run, the window stays once the
// program has ended and says so; Quit prints the report.
TEST_F(SessionUnderWindowManager, TheWindowStaysAfterTheProgramAndQuitPrintsTheReport) {
  MainWindow& main = StartSession({}, std::string(EXAMPLES_FOLDER) + "/lcd_hello.lua");
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->driver().IsOver(); }));
  auto* notice = main.findChild<QLabel*>(QStringLiteral("end notice"));
  ASSERT_NE(notice, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->text().isEmpty(); }));
  EXPECT_TRUE(notice->text().contains(QStringLiteral("stays open"))) << notice->text().toStdString();
  QTest::qWait(200);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(out_.str().find("=="), std::string::npos) << "no report while the window is open";

  Action(main, "&Quit")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isVisible(); }));
  EXPECT_EQ(session_->FinishGui(), kExitSuccess);
  EXPECT_NE(out_.str().find("lcd_hello.lua: script finished at cycle 426724"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("Hello, world!"), std::string::npos)
      << "the LCD window was open at the end: " << out_.str();
}

// A script error reaches stderr at once, while the window stays open.
TEST_F(SessionUnderWindowManager, AScriptErrorIsOnStderrAtOnce) {
  MainWindow& main = StartSession(
      {}, testing::WriteScript("fails.lua", "wait(10)\nlocal function f() error('no luck') end\nf()\n"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->driver().IsOver(); }));
  EXPECT_TRUE(main.isVisible());
  EXPECT_NE(err_.str().find("fails.lua:2: no luck\nstack traceback:\n"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("fails.lua:3: in the main body\n"), std::string::npos) << err_.str();
  main.close();
  EXPECT_EQ(session_->FinishGui(), kExitScriptError);
  EXPECT_EQ(err_.str().find("no luck", err_.str().find("no luck") + 1), std::string::npos) << "once: " << err_.str();
}

// The main window's Reset is the chip's: its registers go back to 0.
TEST_F(SessionUnderWindowManager, ResetSetsTheChipRegistersToTheirResetValues) {
  MainWindow& main = StartSession({}, testing::WriteScript("ports.lua", R"(
    sfr.write("ADDRSEL3", 0x0400); sfr.write("BUSCON3", 0x0600)
    sfr.write("P2", 0x0012); sfr.write("DP2", 0x003F); sfr.write("P8", 0x00AB); sfr.write("DP8", 0x00FF)
  )"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->driver().IsOver(); }));
  const Simulator& simulator = session_->simulator();
  ASSERT_EQ(simulator.Sfrs().size(), 6u);
  for (const ChipRegister& sfr : simulator.Sfrs()) EXPECT_NE(sfr.value, 0) << sfr.name << " written by the script";
  Action(main, "R&eset")->trigger();
  for (const ChipRegister& sfr : simulator.Sfrs()) EXPECT_EQ(sfr.value, 0) << sfr.name;
  QTableWidget* table = main.ChipRegisterTable();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (int row = 0; row < table->rowCount(); ++row) {
      if (table->item(row, 1)->text() != QStringLiteral("0x0000")) return false;
    }
    return true;
  })) << "the table shows the reset values: " << table->item(0, 1)->text().toStdString() << " "
       << table->item(5, 1)->text().toStdString();
  // The program runs again from the start on the reset chip.
  Action(main, "&Run")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->driver().CurrentState() == ScriptDriver::State::kFinished; }));
  EXPECT_EQ(session_->simulator().ReadSfr(kP8) & 0xFF, 0xAB);
}

// --open-windows puts each window beside the main window and beside the
// windows opened before it, on a screen that has the room.
TEST_F(SessionUnderWindowManager, OpenedWindowsCoverNeitherEachOtherNorTheMainWindow) {
  MainWindow& main = StartSession({"--open-windows"}, testing::WriteScript("idle.lua", "wait(1)\n"));
  QWidget* lcd = FindSlotWindow(*session_->simulator().FindMenuEntry("LCD-Module"));
  QWidget* panel = FindSlotWindow(*session_->simulator().FindMenuEntry("Key/LEDs"));
  ASSERT_TRUE(lcd != nullptr && panel != nullptr);
  EXPECT_EQ(lcd->parentWidget(), &main);
  EXPECT_EQ(panel->parentWidget(), &main);
  const QRect screen = main.screen()->availableGeometry();
  QRect tables;
  for (const QTableWidget* table : {main.RegisterTable(), main.ChipRegisterTable()}) {
    tables |= QRect(table->mapToGlobal(QPoint(0, 0)), table->size());
  }
  // Each window clear of the main window (and so of its tables), of the
  // other window, and on the screen, once the window manager has framed
  // them all.
  auto clear = [&](QWidget* window, QWidget* other) {
    const QRect frame = window->frameGeometry();
    return !frame.intersects(main.frameGeometry()) && !frame.intersects(tables) &&
           !frame.intersects(other->frameGeometry()) && screen.contains(frame) &&
           frame.size() != window->size();  // framed
  };
  auto text = [](const QRect& r) {
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return clear(lcd, panel) && clear(panel, lcd); }))
      << "LCD at " << text(lcd->frameGeometry()) << ", panel at " << text(panel->frameGeometry())
      << ", main window at " << text(main.frameGeometry()) << ", its tables at " << text(tables) << " on "
      << text(screen);
}

// The built program on the display, ending as its options say.
struct EndCase {
  const char* name;
  std::vector<std::string> options;
  const char* script;
  int signal;
  int status;
  const char* reportLine;
};

// The case's name in the test's listing, not its bytes.
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, EndsWithTheReport) {
  XvfbServer server(XvfbServer::WindowManager::kOpenbox);
  ASSERT_TRUE(server.Running()) << server.Error();
  const EndCase& c = GetParam();
  std::vector<std::string> arguments = c.options;
  arguments.push_back(testing::WriteScript("run.lua", c.script));
  const ProgramRun run =
      testing::RunAgsiHostWith(arguments, testing::RunSetting().OnDisplay().SignalWhenRunning(c.signal));
  EXPECT_EQ(run.status, c.status) << run.err << run.out;
  EXPECT_NE(run.out.find(c.reportLine), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Virtual registers"), std::string::npos) << run.out;
}

constexpr char kEndsAtOnce[] = "print('running')\nio.stdout:flush()\nwait(100)\n";
constexpr char kForever[] = "print('running')\nio.stdout:flush()\nwhile true do wait(100) end\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramEnd,
    ::testing::Values(
        // The window stays after the program; a signal still ends the run.
        EndCase{"GuiThenSigterm", {"--gui"}, kEndsAtOnce, SIGTERM, 143, "script finished at cycle 100"},
        EndCase{"GuiThenCtrlC", {"--gui"}, kEndsAtOnce, SIGINT, 130, "script finished at cycle 100"},
        EndCase{"GuiFailedThenSigterm", {"--gui"}, "print('running')\nio.stdout:flush()\nerror('x')\n", SIGTERM, 143,
                "run.lua:3: x at cycle 0"},
        // A window opened only because there is a display ends with the program.
        EndCase{"DisplayWithoutGui", {}, kEndsAtOnce, 0, 0, "script finished at cycle 100"},
        EndCase{"DisplayWithoutGuiFailing", {}, "error('x')\n", 0, 1, "run.lua:1: x at cycle 0"},
        // Bounded --gui runs end by themselves.
        EndCase{"GuiWithCycleLimit", {"--gui", "--cycles", "1000"}, kForever, 0, 0, "cycle limit of 1000 cycles"},
        EndCase{"GuiWithTimeout", {"--gui", "--timeout", "30"}, kEndsAtOnce, 0, 0, "script finished at cycle 100"},
        EndCase{"GuiWithScreenshots", {"--gui", "--screenshot", "shots"}, kEndsAtOnce, 0, 0,
                "script finished at cycle 100"},
        // quit() and os.exit() in the main window print the report too.
        EndCase{"GuiQuit", {"--gui"}, "wait(5)\nquit()\n", 0, 0, "script quit at cycle 5"},
        EndCase{"GuiOsExit", {"--gui"}, "wait(5)\nos.exit(4)\n", 0, 4, "script ended by os.exit(4) at cycle 5"}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

TEST(ProgramOnDisplay, NoRuntimeFolderWarningWithoutXdgRuntimeDir) {
  XvfbServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  const ProgramRun run =
      testing::RunAgsiHostWith({"--gui", testing::WriteScript("quit.lua", "quit()\n")},
                               testing::RunSetting().OnDisplay().WithEnvironment({"XDG_RUNTIME_DIR"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("XDG_RUNTIME_DIR"), std::string::npos) << run.err;
}

// The windows' places are remembered from one run to the next, in the
// user's configuration folder; --no-settings neither reads nor writes them.
TEST(ProgramOnDisplay, WindowPlacesAreRememberedBetweenRuns) {
  XvfbServer server(XvfbServer::WindowManager::kOpenbox);
  ASSERT_TRUE(server.Running()) << server.Error();
  const std::string move = testing::WriteScript("move.lua", R"(
    sleep(300)
    window("LCD-Module"):move(640, 500)
    quit()
  )");
  const std::string where = testing::WriteScript("where.lua", R"lua(
    sleep(300)
    local r = window("LCD-Module"):rect()
    print(string.format("LCD at (%d,%d)", r.left, r.top))
    quit()
  )lua");
  const std::string settings = testing::ConfigFolder() + "/agsi-host/windows.ini";
  ProgramRun run = testing::RunAgsiHostOnDisplay({"--gui", "--open-windows", "--no-settings", move});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(settings)) << "--no-settings writes nothing";
  run = testing::RunAgsiHostOnDisplay({"--gui", "--open-windows", move});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(settings));
  run = testing::RunAgsiHostOnDisplay({"--gui", "--open-windows", where});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("LCD at (640,500)"), std::string::npos) << run.out;
  run = testing::RunAgsiHostOnDisplay({"--gui", "--open-windows", "--no-settings", where});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("LCD at (640,500)"), std::string::npos) << "--no-settings reads nothing: " << run.out;
}

}  // namespace
}  // namespace agsi::host::program
