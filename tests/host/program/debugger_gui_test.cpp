// The debugger pane for real: agsi-host's session with firmware under a
// private X server, used with the mouse as a person at the debugger does.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <sstream>

#include "debugger_pane.h"
#include "firmware_run.h"
#include "host_session.h"
#include "main_window.h"
#include "script_driver.h"
#include "simulator.h"
#include "xcb_application.h"
#include "xvfb_server.h"

namespace agsi::host::program {
namespace {

std::string Program(const std::string& name) { return std::string(FIRMWARE_PROGRAMS) + "/" + name + ".hex"; }
std::string Map(const std::string& name) { return std::string(FIRMWARE_PROGRAMS) + "/" + name + ".map"; }

class DebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<testing::XvfbServer>(testing::XvfbServer::WindowManager::kNone);
    if (!server_->Running()) GTEST_SKIP() << server_->Error();
    application_ = testing::StartXcbApplication();
  }

  void TearDown() override {
    session_.reset();
    application_.reset();
    server_.reset();
  }

  // Starts the session with the program running alone, paused at once (a
  // person who pressed Pause), so that every test starts at a known place.
  DebuggerPane& Start(const std::string& program) {
    auto parsed = ParseOptions({"--firmware", Program(program), "--symbols", Map(program)});
    Options options = std::get<Options>(parsed);
    options.display = DisplayMode::kGui;
    session_ = std::make_unique<HostSession>(options, out_, err_);
    EXPECT_EQ(session_->Prepare(), kExitSuccess) << err_.str();
    session_->StartGui();
    Trigger("Pause");
    auto* pane = session_->mainWindow()->findChild<DebuggerPane*>(QStringLiteral("debugger"));
    EXPECT_NE(pane, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->isVisible(); }));
    return *pane;
  }

  // A Run menu action as the user picks it (its toolbar button).
  void Trigger(const char* text) {
    for (QAction* action : session_->mainWindow()->findChildren<QAction*>()) {
      // The Run menu's own action has the same text: only a command counts.
      if (action->menu() == nullptr && action->text().remove(QLatin1Char('&')) == QLatin1String(text)) {
        action->trigger();
        return;
      }
    }
    ADD_FAILURE() << "no action " << text;
  }

  void Click(const char* button) {
    auto* widget = session_->mainWindow()->findChild<QPushButton*>(QLatin1String(button));
    ASSERT_NE(widget, nullptr) << button;
    ASSERT_TRUE(widget->isEnabled()) << button;
    QTest::mouseClick(widget, Qt::LeftButton);
  }

  // A click in a disassembly line: the left column toggles a breakpoint,
  // the text selects the line (the cursor).
  void ClickLine(DebuggerPane& pane, std::uint32_t address, int column) {
    auto* code = pane.findChild<QTableWidget*>(QStringLiteral("disassembly"));
    const auto& lines = pane.LineAddresses();
    const auto found = std::find(lines.begin(), lines.end(), address);
    ASSERT_NE(found, lines.end()) << "address " << address << " not shown";
    QTableWidgetItem* item = code->item(static_cast<int>(found - lines.begin()), column);
    QTest::mouseClick(code->viewport(), Qt::LeftButton, {}, code->visualItemRect(item).center());
  }

  QString LineMark(DebuggerPane& pane, std::uint32_t address) {
    auto* code = pane.findChild<QTableWidget*>(QStringLiteral("disassembly"));
    const auto& lines = pane.LineAddresses();
    const auto found = std::find(lines.begin(), lines.end(), address);
    if (found == lines.end()) return QStringLiteral("(not shown)");
    return code->item(static_cast<int>(found - lines.begin()), 0)->text();
  }

  QString RegisterCell(DebuggerPane& pane, int index) {
    auto* gprs = pane.findChild<QTableWidget*>(QStringLiteral("gprs"));
    return gprs->item((index / 8) * 2 + 1, index % 8)->text();
  }

  Firmware& TheFirmware() { return *session_->firmware(); }

  // Steps from where the pause left the program (the start, or in the
  // loop) to the address, as a person presses Step until there.
  void StepTo(std::uint32_t address) {
    for (int i = 0; i < 3 && TheFirmware().Cpu().ProgramCounter() != address; ++i) Click("step instruction");
    ASSERT_EQ(TheFirmware().Cpu().ProgramCounter(), address);
  }

  std::unique_ptr<testing::XvfbServer> server_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<HostSession> session_;
  std::ostringstream out_, err_;
};

// counter: 0 MOV R1, #0 / 2 loop: ADD R1, #1 / 4 JMPR cc_UC, loop.
TEST_F(DebuggerTest, StepRunsOneInstructionAndTheMarkFollows) {
  DebuggerPane& pane = Start("counter");
  Firmware& firmware = TheFirmware();
  EXPECT_EQ(session_->mainWindow()->windowTitle(), QStringLiteral("agsi-host - counter.hex"));
  StepTo(2);
  const std::uint16_t before = firmware.Cpu().ReadRegister("R1").value_or(0);
  EXPECT_EQ(LineMark(pane, 2), QStringLiteral(" >"));
  Click("step instruction");
  EXPECT_EQ(firmware.Cpu().ProgramCounter(), 4u);
  EXPECT_EQ(firmware.Cpu().ReadRegister("R1"), before + 1);
  EXPECT_EQ(RegisterCell(pane, 1), QStringLiteral("%1").arg(before + 1, 4, 16, QLatin1Char('0')).toUpper());
  EXPECT_EQ(LineMark(pane, 2), QStringLiteral(" "));
  EXPECT_EQ(LineMark(pane, 4), QStringLiteral(" >"));
}

TEST_F(DebuggerTest, AClickSetsABreakpointThatPausesTheRun) {
  DebuggerPane& pane = Start("counter");
  Firmware& firmware = TheFirmware();
  StepTo(4);
  ClickLine(pane, 2, 0);
  EXPECT_TRUE(firmware.HasBreakpoint(2));
  EXPECT_EQ(LineMark(pane, 2), QStringLiteral("*"));
  Trigger("Run");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session_->driver().IsActive(); })) << "the breakpoint never paused";
  EXPECT_EQ(firmware.Cpu().ProgramCounter(), 2u);
  EXPECT_NE(session_->driver().Message().find("breakpoint"), std::string::npos) << session_->driver().Message();
  EXPECT_EQ(LineMark(pane, 2), QStringLiteral("*>"));
  // Run again: a whole round later it pauses at the same place.
  const std::uint16_t r1 = firmware.Cpu().ReadRegister("R1").value_or(0);
  Trigger("Run");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session_->driver().IsActive(); }));
  EXPECT_EQ(firmware.Cpu().ProgramCounter(), 2u);
  EXPECT_EQ(firmware.Cpu().ReadRegister("R1"), static_cast<std::uint16_t>(r1 + 1));
  // A second click takes it away.
  ClickLine(pane, 2, 0);
  EXPECT_FALSE(firmware.HasBreakpoint(2));
}

TEST_F(DebuggerTest, RunToCursorPausesAtTheSelectedLine) {
  DebuggerPane& pane = Start("counter");
  Firmware& firmware = TheFirmware();
  StepTo(2);
  ClickLine(pane, 4, 1);
  Click("run to cursor");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session_->driver().IsActive(); }));
  EXPECT_EQ(firmware.Cpu().ProgramCounter(), 4u);
  EXPECT_FALSE(firmware.HasBreakpoint(4)) << "the cursor is no breakpoint";
  EXPECT_FALSE(firmware.RunTo().has_value()) << "and it is used once";
}

// lcd_ok calls lcd_cmd, which polls the LCD's busy flag through the
// power-on time: Step Over comes back after the call with the stack as it was.
TEST_F(DebuggerTest, StepOverRunsACallWhole) {
  DebuggerPane& pane = Start("lcd_ok");
  Firmware& firmware = TheFirmware();
  for (int i = 0; i < 100 && firmware.Disassemble(firmware.Cpu().ProgramCounter()).text.rfind("CALLR", 0) != 0; ++i) {
    Click("step instruction");
  }
  const std::uint32_t call = firmware.Cpu().ProgramCounter();
  ASSERT_EQ(firmware.Disassemble(call).text.rfind("CALLR", 0), 0u);
  const std::uint16_t stack = firmware.Cpu().ReadRegister("SP").value_or(0);
  Click("step over");
  EXPECT_EQ(firmware.Cpu().ProgramCounter(), call + 2) << "CALLR is two bytes";
  EXPECT_EQ(firmware.Cpu().ReadRegister("SP"), stack);
  (void)pane;
}

}  // namespace
}  // namespace agsi::host::program
