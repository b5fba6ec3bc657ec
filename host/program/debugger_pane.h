// The debugger pane of the main window (--gui --firmware), beside the
// register tables: the disassembly around the program counter with the
// current line marked, breakpoints toggled by a click in the left column,
// the general-purpose registers and the PSW's flags, Step (one
// instruction), Step Over (a call runs whole), Run to cursor (to the
// selected line), the console output of ASC0, and the achieved speed in
// the main window's status bar.
//
// The pane works on the Firmware object, as the script does; runs go
// through the ScriptDriver, so the plug-ins' windows stay live while the
// program runs and pacing holds.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace agsi::host::program {

class Firmware;
class ScriptDriver;

class DebuggerPane : public QWidget {
  Q_OBJECT

 public:
  // Lines of disassembly shown at once.
  static constexpr int kLines = 24;
  // The longest a Step Over lets a call run before it gives up (and
  // pauses where the program stands): a second at 20 MHz.
  static constexpr std::uint64_t kStepOverCycles = 20'000'000;

  DebuggerPane(Firmware& firmware, ScriptDriver& driver, QStatusBar* statusBar, QWidget* parent = nullptr);

  // Brings the disassembly, the registers, the console and the speed up to
  // date.
  void Refresh();

  // What the buttons do, for the buttons and for tests alike.
  void StepInstruction();
  void StepOver();
  void RunToCursor();
  void ToggleBreakpoint(std::uint32_t address);

  // The code address of each line shown, top to bottom.
  const std::vector<std::uint32_t>& LineAddresses() const { return lineAddresses_; }

 private:
  void FillDisassembly();
  void FillRegisters();
  void OnCellClicked(int row, int column);
  bool Paused() const;

  Firmware& firmware_;
  ScriptDriver& driver_;
  QTableWidget* code_ = nullptr;
  QTableWidget* gprs_ = nullptr;
  QLabel* flags_ = nullptr;
  QLabel* stop_ = nullptr;
  QPushButton* step_ = nullptr;
  QPushButton* stepOver_ = nullptr;
  QPushButton* runToCursor_ = nullptr;
  QPlainTextEdit* console_ = nullptr;
  QLabel* speed_ = nullptr;
  QTimer refreshTimer_;
  std::vector<std::uint32_t> lineAddresses_;
  std::uint32_t viewStart_ = 0;
  std::size_t consoleShown_ = 0;
};

}  // namespace agsi::host::program
