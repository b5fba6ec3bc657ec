// The host's main window: the Peripherals menu with each plug-in's entry,
// Run / Pause / Step / Reset, the simulated clock, and the virtual registers
// in a table that the user edits (an edit runs the register's watches and
// takes effect at the plug-in's next access). It owns the plug-ins' windows:
// they open while it is the active window.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <functional>

#include "agsi.h"
#include "simulated_time.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QTableWidget;
class QTableWidgetItem;

namespace agsi::host {
class Simulator;
}

namespace agsi::host::program {

class ScriptDriver;

inline constexpr std::chrono::milliseconds kDisplayRefreshPeriod{100};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(Simulator& simulator, ScriptDriver& driver, const QString& scriptName,
             uint64_t clockHz = kDefaultClockHz);
  ~MainWindow() override;

  // Picks a plug-in's menu entry with this window active, so that the
  // plug-in's window is owned by it.
  void SelectPeripheral(MenuEntry* entry);
  QMenu* PeripheralsMenu() const { return peripheralsMenu_; }
  QTableWidget* RegisterTable() const { return registers_; }
  QTableWidget* ChipRegisterTable() const { return chipRegisters_; }
  // A pane of the host's own (the debugger) to the right of the register
  // tables; the window grows to show it.
  void AddBesideRegisters(QWidget* pane);
  // Brings the clock, the state and the register table up to date.
  void RefreshDisplay();
  // Runs when the user closes the main window, before the plug-ins'
  // windows are closed (the last chance to see them).
  void SetClosingHandler(std::function<void()> handler) { closing_ = std::move(handler); }
  // A notice in the status bar beside the clock ("" removes it): that the
  // program has ended and the window stays open.
  void SetEndNotice(const QString& text);
  // Where the register tables lie on the screen, both in one rectangle.
  QRect TablesOnScreen() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildRegisterTables();
  void RefreshChipRegisters();
  void FitToRegisters();
  void OnRegisterEdited(QTableWidgetItem* item);
  void OnStateChanged();

  Simulator& simulator_;
  ScriptDriver& driver_;
  QMenu* peripheralsMenu_ = nullptr;
  QAction* runAction_ = nullptr;
  QAction* pauseAction_ = nullptr;
  QAction* stepAction_ = nullptr;
  QAction* resetAction_ = nullptr;
  QTableWidget* registers_ = nullptr;
  QTableWidget* chipRegisters_ = nullptr;
  QHBoxLayout* tables_ = nullptr;
  uint64_t clockHz_;
  QLabel* clock_ = nullptr;
  QLabel* state_ = nullptr;
  QLabel* notice_ = nullptr;  // what became of the user's last edit
  QLabel* endNotice_ = nullptr;
  QTimer refreshTimer_;
  bool refreshing_ = false;
  std::function<void()> closing_;
};

}  // namespace agsi::host::program
