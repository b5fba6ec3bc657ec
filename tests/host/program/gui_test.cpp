// The main window for real: agsi-host's session under a private X server,
// used with mouse and keyboard as a user does.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <csignal>
#include <memory>
#include <sstream>

#include "host_session.h"
#include "main_window.h"
#include "script_driver.h"
#include "simulator.h"
#include "window_access.h"
#include "program_run.h"
#include "xcb_application.h"
#include "xvfb_server.h"

namespace agsi::host::program {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  virtual testing::XvfbServer::WindowManager Manager() const { return testing::XvfbServer::WindowManager::kNone; }

  void SetUp() override {
    server_ = std::make_unique<testing::XvfbServer>(Manager());
    if (Manager() != testing::XvfbServer::WindowManager::kNone) {
      ASSERT_TRUE(server_->Running()) << server_->Error();
    }
    if (!server_->Running()) GTEST_SKIP() << server_->Error();
    application_ = testing::StartXcbApplication();
  }

  void TearDown() override {
    session_.reset();
    application_.reset();
    server_.reset();
  }

  MainWindow& StartSession(const std::vector<std::string>& extra = {},
                           const std::string& script = std::string(EXAMPLES_FOLDER) + "/lcd_hello.lua") {
    std::vector<std::string> arguments = extra;
    arguments.push_back(script);
    auto parsed = ParseOptions(arguments);
    Options options = std::get<Options>(parsed);
    options.display = DisplayMode::kGui;
    session_ = std::make_unique<HostSession>(options, out_, err_);
    EXPECT_EQ(session_->Prepare(), kExitSuccess) << err_.str();
    session_->StartGui();
    return *session_->mainWindow();
  }

  QTableWidgetItem* ValueCell(const char* name) {
    QTableWidget* table = session_->mainWindow()->RegisterTable();
    for (int row = 0; row < table->rowCount(); ++row) {
      if (table->item(row, 0)->text() == QLatin1String(name)) return table->item(row, 1);
    }
    return nullptr;
  }

  // A user's edit: select the value, double click it, type, Enter.
  void TypeIntoRegister(const char* name, const char* value) {
    QTableWidget* table = session_->mainWindow()->RegisterTable();
    QTableWidgetItem* cell = ValueCell(name);
    ASSERT_NE(cell, nullptr) << name;
    const QPoint point = table->visualItemRect(cell).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, point);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      editor = table->viewport()->findChild<QLineEdit*>();
      return editor != nullptr && editor->isVisible();
    })) << "no editor for " << name;
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromLatin1(value));
    QTest::keyClick(editor, Qt::Key_Return);
  }

  void EditRegister(const char* name, const char* value) {
    TypeIntoRegister(name, value);
    QTableWidgetItem* cell = ValueCell(name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell->text() == QString::fromLatin1(value); }))
        << name << " shows " << cell->text().toStdString();
  }

  std::unique_ptr<testing::XvfbServer> server_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<HostSession> session_;
  std::ostringstream out_, err_;
};

QImage Crop(const QImage& image, const QRect& rect) { return image.copy(rect); }

TEST_F(MainWindowTest, OpensAPanelFromThePeripheralsMenuAndEditsARegister) {
  MainWindow& main = StartSession();
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.isVisible(); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->driver().IsOver(); }));
  EXPECT_EQ(session_->driver().CurrentState(), ScriptDriver::State::kFinished) << session_->driver().Message();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));

  // The Peripherals menu holds both entries, with their mnemonics.
  QMenu* peripherals = main.PeripheralsMenu();
  QStringList texts;
  for (QAction* action : peripherals->actions()) texts << action->text();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("LCD-&Module"), QStringLiteral("&Key/LEDs")}));

  // Open the panel with the mouse, as a user does.
  QMenuBar* bar = main.menuBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(peripherals->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return peripherals->isVisible(); }));
  QAction* panelEntry = peripherals->actions().at(1);
  QTest::mouseClick(peripherals, Qt::LeftButton, {}, peripherals->actionGeometry(panelEntry).center());
  MenuEntry* entry = session_->simulator().FindMenuEntry("Key/LEDs");
  ASSERT_NE(entry, nullptr);
  QWidget* panel = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (panel = FindSlotWindow(*entry)) != nullptr; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }));
  EXPECT_EQ(panel->parentWidget(), &main) << "the main window owns the plug-in's window";
  ASSERT_TRUE(QTest::qWaitFor([&] { return panelEntry->isChecked(); }));

  // Edit LED0 and LED1 in the table: the panel shows the digits at once.
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
  EditRegister("LED0", "0x3F");
  EditRegister("LED1", "0x3F");
  EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("notice"))->text(), QStringLiteral("LED1 set to 0x3F"));
  for (int segment = 0; segment < 6; ++segment) {
    EXPECT_TRUE(IsShown(FindControl(panel, 1200 + segment))) << "segment " << segment;
  }
  EXPECT_FALSE(IsShown(FindControl(panel, 1206))) << "segment g stays dark";
  EXPECT_EQ(session_->simulator().Vtrs()[7].name, "LED0");

  // The LCD's register edit: display off empties the LCD window at once.
  QWidget* lcd = FindSlotWindow(*session_->simulator().FindMenuEntry("LCD-Module"));
  ASSERT_NE(lcd, nullptr);
  EXPECT_NE(ControlText(FindControl(lcd, 1251)).find("Hello, world!"), std::string::npos);
  EditRegister("LCD_STATUS", "0x060F");
  ASSERT_TRUE(QTest::qWaitFor([&] { return ControlText(FindControl(lcd, 1251)).empty(); }));

  // The screen shows the table: the two cells holding 0x3F look alike and
  // differ from the cell holding 0x00; the X server's picture is what the
  // window drew.
  // The plug-ins' windows open over the main window's client area; the user
  // moves them aside to see the table.
  panel->move(main.frameGeometry().right() + 20, 0);
  lcd->move(main.frameGeometry().right() + 20, panel->frameGeometry().bottom() + 20);
  QTableWidget* table = main.RegisterTable();
  table->clearSelection();
  table->setCurrentItem(nullptr);
  table->clearFocus();
  QApplication::processEvents();
  auto cellRect = [&](const char* name) {
    const QRect inViewport = table->visualItemRect(ValueCell(name));
    return QRect(table->viewport()->mapTo(&main, inViewport.topLeft()), inViewport.size()).adjusted(2, 2, -2, -2);
  };
  QImage screen;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    screen = main.screen()->grabWindow(main.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = main.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return Crop(screen, cellRect("LED0")) == Crop(drawn, cellRect("LED0"));
  })) << "the screen shows what the table drew";
  EXPECT_EQ(screen.size(), main.size());
  EXPECT_EQ(Crop(screen, cellRect("LED0")), Crop(screen, cellRect("LED1")));
  EXPECT_NE(Crop(screen, cellRect("LED0")), Crop(screen, cellRect("LED2")));

  // The clock in the status bar shows the run's cycles.
  auto* clock = main.findChild<QLabel*>(QStringLiteral("clock"));
  ASSERT_NE(clock, nullptr);
  // With the simulated time at the default 20 MHz: 20 cycles a microsecond.
  EXPECT_TRUE(clock->text().startsWith(QStringLiteral("cycle %1 (").arg(session_->simulator().Clock())))
      << clock->text().toStdString();
  EXPECT_TRUE(clock->text().endsWith(QStringLiteral(" at 20 MHz)"))) << clock->text().toStdString();
}

TEST_F(MainWindowTest, RunPauseStepAndResetDriveTheScript) {
  MainWindow& main = StartSession();
  ScriptDriver& driver = session_->driver();
  ASSERT_TRUE(QTest::qWaitFor([&] { return driver.IsOver(); }));
  // Reset: the plug-ins are reset and the program starts again, paused.
  QAction* reset = nullptr;
  QAction* step = nullptr;
  QAction* run = nullptr;
  for (QAction* action : main.findChildren<QAction*>()) {
    if (action->text() == QLatin1String("R&eset")) reset = action;
    if (action->text() == QLatin1String("&Step")) step = action;
    if (action->text() == QLatin1String("&Run")) run = action;
  }
  ASSERT_TRUE(reset && step && run);
  reset->trigger();
  EXPECT_EQ(driver.CurrentState(), ScriptDriver::State::kPaused);
  EXPECT_EQ(session_->simulator().Clock(), 0u) << "the chip's reset starts the cycle count again";
  EXPECT_EQ(ValueCell("LCD_STATUS")->text(), QStringLiteral("0x0000"));
  const uint64_t before = session_->simulator().Clock();
  step->trigger();  // the LCD window is open already: the first host call is the chip select write
  EXPECT_EQ(session_->simulator().Clock(), before + kBusAccessCycles);
  run->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return driver.CurrentState() == ScriptDriver::State::kFinished; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ValueCell("LCD_STATUS")->text() == QStringLiteral("0x070F"); }));
}

TEST_F(MainWindowTest, AProgramThatNeverEndsKeepsTheWindowsLiveUntilPaused) {
  // Firmware's main loop: digit 0 multiplexed with a "1", for ever.
  const std::string script = testing::WriteScript("forever.lua", R"(
    sfr.write("P2", 0x3F); sfr.write("DP2", 0x3F)
    sfr.write("DP8", 0xFF); sfr.write("P8", 0xFF & ~0x06)
    while true do
      sfr.write("P2", 0x3F & ~1)
      sfr.write("P2", 0x3F)
    end
  )");
  MainWindow& main = StartSession({"--open-windows"}, script);
  ScriptDriver& driver = session_->driver();
  QWidget* panel = FindSlotWindow(*session_->simulator().FindMenuEntry("Key/LEDs"));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(driver.IsActive());
  // Only the host's periodic update brings the digit to the panel.
  ASSERT_TRUE(QTest::qWaitFor([&] { return IsShown(FindControl(panel, 1201)); })) << "digit 0 never showed";
  EXPECT_TRUE(IsShown(FindControl(panel, 1202)));
  EXPECT_FALSE(IsShown(FindControl(panel, 1200)));
  auto* clock = main.findChild<QLabel*>(QStringLiteral("clock"));
  const QString running = clock->text();
  ASSERT_TRUE(QTest::qWaitFor([&] { return clock->text() != running; })) << "the clock display stands still";

  driver.Pause();
  const uint64_t paused = session_->simulator().Clock();
  QTest::qWait(50);  // the event loop turns; a paused program does not
  EXPECT_EQ(session_->simulator().Clock(), paused);
  driver.Run();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->simulator().Clock() > paused; }));
}

TEST_F(MainWindowTest, AValueThatIsNoNumberLeavesTheRegisterAsItWas) {
  MainWindow& main = StartSession();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->driver().IsOver(); }));
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
  QTableWidgetItem* cell = ValueCell("KEY2");
  TypeIntoRegister("KEY2", "zz");
  // The table commits the text after the Enter key; the host says why it
  // took nothing.
  auto* notice = main.findChild<QLabel*>(QStringLiteral("notice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return notice->text() == QStringLiteral("not a register value: zz (write 0x1F or 31)"); }))
      << notice->text().toStdString();
  EXPECT_EQ(cell->text(), QStringLiteral("0x00"));
  EXPECT_EQ(session_->simulator().ReadVtrAsUser(*session_->simulator().FindVtr("KEY2")), 0u);
}

TEST_F(MainWindowTest, AValueWiderThanTheRegisterIsRefusedWithItsWidth) {
  MainWindow& main = StartSession();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->driver().IsOver(); }));
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
  TypeIntoRegister("LED3", "0x1FF");
  auto* notice = main.findChild<QLabel*>(QStringLiteral("notice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return notice->text() == QStringLiteral("0x1FF does not fit LED3, which is 8 bits wide (0x00-0xFF)"); }))
      << notice->text().toStdString();
  EXPECT_EQ(session_->simulator().ReadVtrAsUser(*session_->simulator().FindVtr("LED3")), 0u);
  EXPECT_EQ(ValueCell("LED3")->text(), QStringLiteral("0x00"));
}

TEST_F(MainWindowTest, OpenWindowsAtTheStartAreOwnedAndClosedWithTheHost) {
  MainWindow& main = StartSession({"--open-windows"});
  MenuEntry* panelEntry = session_->simulator().FindMenuEntry("Key/LEDs");
  MenuEntry* lcdEntry = session_->simulator().FindMenuEntry("LCD-Module");
  QWidget* panel = FindSlotWindow(*panelEntry);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), &main);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->driver().IsOver(); }));
  EXPECT_NE(FindSlotWindow(*lcdEntry), nullptr) << "the script leaves an open LCD window open";
  main.close();
  EXPECT_EQ(panelEntry->slot->window, 0u);
  EXPECT_EQ(lcdEntry->slot->window, 0u);
}

// The same under a real window manager, which frames the windows and places
// them itself.
class MainWindowUnderWindowManager : public MainWindowTest {
 protected:
  testing::XvfbServer::WindowManager Manager() const override { return testing::XvfbServer::WindowManager::kOpenbox; }
};

TEST_F(MainWindowUnderWindowManager, AWindowFirstOpensAtTheTopLeftOfTheClientAreaBelowMenuAndToolBars) {
  MainWindow& main = StartSession({}, testing::WriteScript("idle.lua", "wait(1)\n"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_->driver().IsOver(); }));
  for (const char* name : {"LCD-Module", "Key/LEDs"}) {
    // Each library's first opening, from the main window's menu.
    MenuEntry* entry = session_->simulator().FindMenuEntry(name);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->slot->rect.left, -1) << "no position saved yet";
    main.SelectPeripheral(entry);
    QWidget* window = FindSlotWindow(*entry);
    ASSERT_NE(window, nullptr) << name;
    EXPECT_EQ(window->parentWidget(), &main);
    const QPoint client = main.centralWidget()->mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == client; }))
        << name << " at (" << window->frameGeometry().x() << "," << window->frameGeometry().y()
        << "), client area at (" << client.x() << "," << client.y() << ")";
    QToolBar* tools = main.findChild<QToolBar*>();
    ASSERT_NE(tools, nullptr);
    EXPECT_GE(window->frameGeometry().top(), tools->mapToGlobal(QPoint(0, tools->height())).y())
        << "the window leaves the menu bar and the tool bar free";
    // The menu is still there to click.
    QMenuBar* bar = main.menuBar();
    const QPoint peripherals = bar->mapToGlobal(bar->actionGeometry(main.PeripheralsMenu()->menuAction()).center());
    EXPECT_EQ(QApplication::widgetAt(peripherals), bar);
    main.SelectPeripheral(entry);  // closed again
    EXPECT_EQ(FindSlotWindow(*entry), nullptr);
  }
}

TEST_F(MainWindowUnderWindowManager, EveryRegisterIsVisibleWithoutScrollingAtTheDefaultSize) {
  MainWindow& main = StartSession();
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.isVisible(); }));
  for (QTableWidget* table : {main.RegisterTable(), main.ChipRegisterTable()}) {
    ASSERT_GT(table->rowCount(), 0);
    for (int row = 0; row < table->rowCount(); ++row) {
      const QRect cell = table->visualItemRect(table->item(row, 1));
      EXPECT_TRUE(table->viewport()->rect().contains(cell))
          << table->item(row, 0)->text().toStdString() << " is out of sight: cell at (" << cell.x() << "," << cell.y()
          << ") " << cell.width() << "x" << cell.height() << ", viewport " << table->viewport()->width() << "x"
          << table->viewport()->height();
    }
  }
  QStringList chipRegisters;
  for (int row = 0; row < main.ChipRegisterTable()->rowCount(); ++row) {
    chipRegisters << main.ChipRegisterTable()->item(row, 0)->text().section(QLatin1Char(' '), 0, 0);
  }
  for (const char* name : {"P2", "DP2", "P8", "DP8", "ADDRSEL3", "BUSCON3"}) {
    EXPECT_TRUE(chipRegisters.contains(QLatin1String(name))) << name;
  }
  EXPECT_EQ(main.RegisterTable()->rowCount(), 14);
}

TEST_F(MainWindowUnderWindowManager, ALongMessageShowsWholeAndStepShowsTheScriptLine) {
  const std::string script = testing::WriteScript("steps.lua", "wait(1)\nwait(2)\n"
      "error('a long message that does not fit the width of the status bar of the main window at its default size')\n");
  MainWindow& main = StartSession({}, script);
  ScriptDriver& driver = session_->driver();
  ASSERT_TRUE(QTest::qWaitFor([&] { return driver.IsOver(); }));
  auto* state = main.findChild<QLabel*>(QStringLiteral("state"));
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->text().endsWith(QStringLiteral("at its default size")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return state->isVisible(); }));
  // The label wraps: all of its text lies inside the window.
  EXPECT_LE(state->sizeHint().width(), main.width());
  QApplication::processEvents();
  EXPECT_GE(state->height(), state->heightForWidth(state->width()));

  // A step stops in the script's next host call: the line of that call.
  driver.Reset();
  driver.Step();
  EXPECT_EQ(state->text(), QStringLiteral("stepped at steps.lua:1"));
  driver.Step();
  EXPECT_EQ(state->text(), QStringLiteral("stepped at steps.lua:2"));
}

class UnderWindowManager : public ::testing::TestWithParam<const char*> {};

// The built program on an X server with openbox: the window's outer corner
// stays where it was closed over several reopenings and after a move.
TEST_P(UnderWindowManager, AWindowReopensExactlyWhereItWasClosed) {
  testing::XvfbServer server(testing::XvfbServer::WindowManager::kOpenbox);
  ASSERT_TRUE(server.Running()) << server.Error();
  const testing::ProgramRun run =
      testing::RunAgsiHostOnDisplay({"--gui", std::string(TEST_SCRIPTS) + "/placement.lua", GetParam()});
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.out.find(std::string(GetParam()) + " first at"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(BothWindows, UnderWindowManager, ::testing::Values("LCD-Module", "Key/LEDs"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param[0] == 'L' ? "LcdWindow" : "PanelWindow");
                         });

TEST(UnderWindowManager, FocusFollowsTheActiveWindowAndTheTraceShowsIt) {
  testing::XvfbServer server(testing::XvfbServer::WindowManager::kOpenbox);
  ASSERT_TRUE(server.Running()) << server.Error();
  const testing::ProgramRun run =
      testing::RunAgsiHostOnDisplay({"--gui", "--trace-services", std::string(TEST_SCRIPTS) + "/focus.lua"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("service AgsiHandleFocus(null)"), std::string::npos);
  EXPECT_NE(run.err.find("window of \"LCD-&Module\""), std::string::npos);
  EXPECT_NE(run.err.find("window of \"&Key/LEDs\""), std::string::npos);
}

TEST(UnderWindowManager, TheLcdTextIsTheBytesTheWindowSet) {
  testing::XvfbServer server(testing::XvfbServer::WindowManager::kOpenbox);
  ASSERT_TRUE(server.Running()) << server.Error();
  const testing::ProgramRun run = testing::RunAgsiHostOnDisplay(
      {"--gui", testing::WriteScript("bytes.lua", "dofile(arg[1])\nquit()\n"), std::string(TEST_SCRIPTS) + "/lcd_bytes.lua"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("blink mark after"), std::string::npos) << run.out;
}

// Ctrl+C with the main window open: the window closes, the report follows.
TEST(GuiProgram, CtrlCClosesTheMainWindowAndPrintsTheReport) {
  testing::XvfbServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  const testing::ProgramRun run = testing::RunAgsiHostOnDisplayAndSignal(
      {"--gui", "--open-windows",
       testing::WriteScript("forever.lua", "print('running')\nio.stdout:flush()\nwhile true do wait(100) end\n")},
      SIGINT);
  EXPECT_EQ(run.status, 130) << run.err << run.out;
  EXPECT_NE(run.out.find("stopped by SIGINT (Ctrl+C) at cycle "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[Keyboard / LED\xC2\xB4s]"), std::string::npos) << "the windows as they were: " << run.out;
  EXPECT_NE(run.out.find("Virtual registers"), std::string::npos) << run.out;
}

// The program itself on the X server: the main window and both plug-in
// windows open, the script ends the run, the pictures show them.
TEST(GuiProgram, RunsOnADisplayAndLeavesScreenshotsOfItsWindows) {
  testing::XvfbServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  const std::string folder = testing::MakeFolder("shots");
  const std::string script = testing::WriteScript("gui.lua", R"(
    dofile(arg[1])
    expect(window("Key/LEDs") ~= nil, "panel open")
    quit()
  )");
  const testing::ProgramRun run = testing::RunAgsiHostOnDisplay(
      {"--gui", "--open-windows", "--screenshot", folder, script, std::string(EXAMPLES_FOLDER) + "/lcd_hello.lua"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("LCD ready after"), std::string::npos) << run.out;
  const QImage main(QString::fromStdString(folder + "/agsi-host.png"));
  const QImage lcd(QString::fromStdString(folder + "/LCD-Module.png"));
  const QImage panel(QString::fromStdString(folder + "/Key-LEDs.png"));
  ASSERT_FALSE(main.isNull() || lcd.isNull() || panel.isNull()) << "screenshots in " << folder;
  EXPECT_GT(main.width(), panel.width() / 2);
  EXPECT_GT(lcd.width(), 50);
  // The LCD's text field shows dark text on a light field: both kinds of
  // pixels are there.
  int dark = 0;
  int light = 0;
  for (int y = 0; y < lcd.height(); ++y) {
    for (int x = 0; x < lcd.width(); ++x) {
      const int level = qGray(lcd.pixel(x, y));
      dark += level < 80 ? 1 : 0;
      light += level > 200 ? 1 : 0;
    }
  }
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, 200);
}

}  // namespace
}  // namespace agsi::host::program
