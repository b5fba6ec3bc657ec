#include "debugger_pane.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "firmware_run.h"
#include "script_driver.h"
#include "simulator.h"

namespace agsi::host::program {
namespace {

constexpr int kMarkColumn = 0;  // breakpoint and current-line marks: a click here toggles a breakpoint
constexpr int kTextColumn = 1;
constexpr std::chrono::milliseconds kRefreshPeriod{100};

// The PSW's flags as the manual names them: bit and name.
struct Flag {
  int bit;
  const char* name;
};
constexpr Flag kPswFlags[] = {{0, "N"}, {1, "C"}, {2, "V"}, {3, "Z"}, {4, "E"}, {11, "IEN"}};
constexpr int kIlvlShift = 12;

QString Hex4(std::uint16_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

bool IsCall(const std::string& text) {
  return text.rfind("CALL", 0) == 0 || text.rfind("PCALL", 0) == 0 || text.rfind("TRAP", 0) == 0;
}

}  // namespace

DebuggerPane::DebuggerPane(Firmware& firmware, ScriptDriver& driver, QStatusBar* statusBar, QWidget* parent)
    : QWidget(parent), firmware_(firmware), driver_(driver) {
  setObjectName(QStringLiteral("debugger"));
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  code_ = new QTableWidget(kLines, 2, this);
  code_->setObjectName(QStringLiteral("disassembly"));
  code_->setFont(fixed);
  code_->horizontalHeader()->hide();
  code_->verticalHeader()->hide();
  code_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  code_->setSelectionBehavior(QAbstractItemView::SelectRows);
  code_->setSelectionMode(QAbstractItemView::SingleSelection);
  code_->setShowGrid(false);
  code_->horizontalHeader()->setStretchLastSection(true);
  code_->setColumnWidth(kMarkColumn, code_->fontMetrics().horizontalAdvance(QStringLiteral("*>")) + 8);
  for (int row = 0; row < kLines; ++row) {
    code_->setItem(row, kMarkColumn, new QTableWidgetItem);
    code_->setItem(row, kTextColumn, new QTableWidgetItem);
  }
  code_->resizeRowsToContents();
  code_->setMinimumWidth(code_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 52);
  connect(code_, &QTableWidget::cellClicked, this, &DebuggerPane::OnCellClicked);
  layout->addWidget(code_, 3);

  auto* buttons = new QHBoxLayout;
  step_ = new QPushButton(tr("Step"), this);
  step_->setObjectName(QStringLiteral("step instruction"));
  stepOver_ = new QPushButton(tr("Step Over"), this);
  stepOver_->setObjectName(QStringLiteral("step over"));
  runToCursor_ = new QPushButton(tr("Run to Cursor"), this);
  runToCursor_->setObjectName(QStringLiteral("run to cursor"));
  for (QPushButton* button : {step_, stepOver_, runToCursor_}) buttons->addWidget(button);
  connect(step_, &QPushButton::clicked, this, &DebuggerPane::StepInstruction);
  connect(stepOver_, &QPushButton::clicked, this, &DebuggerPane::StepOver);
  connect(runToCursor_, &QPushButton::clicked, this, &DebuggerPane::RunToCursor);
  layout->addLayout(buttons);

  gprs_ = new QTableWidget(4, 8, this);
  gprs_->setObjectName(QStringLiteral("gprs"));
  gprs_->setFont(fixed);
  gprs_->horizontalHeader()->hide();
  gprs_->verticalHeader()->hide();
  gprs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 8; ++column) gprs_->setItem(row, column, new QTableWidgetItem);
  }
  gprs_->resizeRowsToContents();
  gprs_->setFixedHeight(gprs_->rowHeight(0) * 4 + 2 * gprs_->frameWidth());
  layout->addWidget(gprs_);

  flags_ = new QLabel(this);
  flags_->setObjectName(QStringLiteral("psw flags"));
  flags_->setFont(fixed);
  layout->addWidget(flags_);
  stop_ = new QLabel(this);
  stop_->setObjectName(QStringLiteral("program state"));
  stop_->setWordWrap(true);
  layout->addWidget(stop_);

  console_ = new QPlainTextEdit(this);
  console_->setObjectName(QStringLiteral("console"));
  console_->setReadOnly(true);
  console_->setFont(fixed);
  console_->setPlaceholderText(tr("console (ASC0)"));
  layout->addWidget(console_, 1);

  if (statusBar != nullptr) {
    speed_ = new QLabel(statusBar);
    speed_->setObjectName(QStringLiteral("speed"));
    statusBar->addPermanentWidget(speed_);
  }

  // With a person at the debugger, breakpoints pause the run.
  firmware_.SetPauseAtStops(true);
  connect(&driver_, &ScriptDriver::stateChanged, this, &DebuggerPane::Refresh);
  refreshTimer_.setInterval(kRefreshPeriod);
  connect(&refreshTimer_, &QTimer::timeout, this, &DebuggerPane::Refresh);
  refreshTimer_.start();
  Refresh();
}

bool DebuggerPane::Paused() const { return !driver_.IsActive(); }

void DebuggerPane::Refresh() {
  FillDisassembly();
  FillRegisters();
  const bool paused = Paused() && !firmware_.Ended();
  for (QPushButton* button : {step_, stepOver_, runToCursor_}) button->setEnabled(paused && !driver_.IsOver());
  if (firmware_.Ended()) {
    stop_->setText(QString::fromStdString(firmware_.DescribeStop(*firmware_.Ended())));
  } else {
    const std::uint32_t pc = firmware_.Cpu().ProgramCounter();
    stop_->setText(tr("%1 at %2 after %3 instructions")
                       .arg(Paused() ? tr("paused") : tr("running"))
                       .arg(QString::fromStdString(firmware_.DescribeAddress(pc)))
                       .arg(firmware_.Cpu().Instructions()));
  }
  const std::string_view console = firmware_.Cpu().Console();
  if (console.size() < consoleShown_) {
    console_->clear();
    consoleShown_ = 0;
  }
  if (console.size() > consoleShown_) {
    console_->moveCursor(QTextCursor::End);
    console_->insertPlainText(QString::fromLatin1(console.data() + consoleShown_,
                                                  static_cast<qsizetype>(console.size() - consoleShown_)));
    consoleShown_ = console.size();
  }
  if (speed_ != nullptr) {
    const std::optional<double> ratio = firmware_.Pacing().AchievedRatio();
    speed_->setText(ratio && driver_.IsActive() ? tr("%1x real time").arg(*ratio, 0, 'f', 2) : QString());
  }
}

// The view stays put while the current line is on it, so that a loop does
// not make it jump; else it starts at the current line.
void DebuggerPane::FillDisassembly() {
  const std::uint32_t pc = firmware_.Cpu().ProgramCounter();
  const auto shown = std::find(lineAddresses_.begin(), lineAddresses_.end(), pc);
  if (shown == lineAddresses_.end() || shown - lineAddresses_.begin() >= kLines - 2) viewStart_ = pc;
  lineAddresses_.clear();
  std::uint32_t address = viewStart_;
  for (int row = 0; row < kLines; ++row) {
    const Firmware::Line line = firmware_.Disassemble(address);
    lineAddresses_.push_back(address);
    const bool current = address == pc;
    QString mark = firmware_.HasBreakpoint(address) ? QStringLiteral("*") : QStringLiteral(" ");
    if (current) mark += QStringLiteral(">");
    code_->item(row, kMarkColumn)->setText(mark);
    const std::string name = firmware_.Symbols().Describe(address);
    QString text = QString::fromStdString(FormatCodeAddress(address)) + QStringLiteral("  ") +
                   QString::fromStdString(line.valid ? line.text : "?? " + line.text);
    if (!name.empty() && name.find('+') == std::string::npos) text += QStringLiteral("   <%1>").arg(QString::fromStdString(name));
    code_->item(row, kTextColumn)->setText(text);
    QFont font = code_->item(row, kTextColumn)->font();
    font.setBold(current);
    code_->item(row, kTextColumn)->setFont(font);
    code_->item(row, kTextColumn)->setBackground(current ? palette().brush(QPalette::AlternateBase) : QBrush());
    address += line.bytes.empty() ? 1u : static_cast<std::uint32_t>(line.bytes.size());
  }
}

void DebuggerPane::FillRegisters() {
  const cpu::Cpu& processor = firmware_.Cpu();
  for (int index = 0; index < 16; ++index) {
    const std::string name = "R" + std::to_string(index);
    const std::uint16_t value = processor.ReadRegister(name).value_or(0);
    const int row = (index / 8) * 2;
    const int column = index % 8;
    gprs_->item(row, column)->setText(QString::fromStdString(name));
    gprs_->item(row + 1, column)->setText(Hex4(value));
  }
  const std::uint16_t psw = processor.ReadRegister("PSW").value_or(0);
  QString flags = QStringLiteral("PSW=%1 ").arg(Hex4(psw));
  for (const Flag& flag : kPswFlags) {
    flags += QStringLiteral(" %1=%2").arg(QLatin1String(flag.name)).arg((psw >> flag.bit) & 1);
  }
  flags += QStringLiteral(" ILVL=%1  SP=%2 CP=%3")
               .arg(psw >> kIlvlShift)
               .arg(Hex4(processor.ReadRegister("SP").value_or(0)))
               .arg(Hex4(processor.ReadRegister("CP").value_or(0)));
  flags_->setText(flags);
}

void DebuggerPane::OnCellClicked(int row, int column) {
  if (column != kMarkColumn || row < 0 || static_cast<std::size_t>(row) >= lineAddresses_.size()) return;
  ToggleBreakpoint(lineAddresses_[static_cast<std::size_t>(row)]);
}

void DebuggerPane::ToggleBreakpoint(std::uint32_t address) {
  firmware_.SetBreakpoint(address, !firmware_.HasBreakpoint(address));
  Refresh();
}

void DebuggerPane::StepInstruction() {
  if (!Paused() || firmware_.Ended()) return;
  firmware_.Run(UINT64_MAX, 1);
  firmware_.Sim().UpdateWindows();
  Refresh();
}

// A call runs whole: the run stops when the program comes back to the
// instruction after it with the stack as it was (a recursive call that
// passes there deeper in the stack goes on).
void DebuggerPane::StepOver() {
  if (!Paused() || firmware_.Ended()) return;
  const std::uint32_t pc = firmware_.Cpu().ProgramCounter();
  const Firmware::Line line = firmware_.Disassemble(pc);
  if (!line.valid || !IsCall(line.text)) {
    StepInstruction();
    return;
  }
  const std::uint32_t after = pc + static_cast<std::uint32_t>(line.bytes.size());
  const std::uint16_t stack = firmware_.Cpu().ReadRegister("SP").value_or(0);
  const std::uint64_t limit = firmware_.Sim().Clock() + kStepOverCycles;
  cpu::Stop stop = firmware_.Run(UINT64_MAX, 1);
  while (stop.reason == cpu::StopReason::kNone && firmware_.Sim().Clock() < limit &&
         !(firmware_.Cpu().ProgramCounter() == after && firmware_.Cpu().ReadRegister("SP").value_or(0) >= stack)) {
    stop = firmware_.Run(limit, UINT64_MAX, after);
    if (stop.reason == cpu::StopReason::kBreakpoint && stop.address == after && !firmware_.HasBreakpoint(after)) {
      stop = {};
    }
  }
  firmware_.Sim().UpdateWindows();
  Refresh();
}

void DebuggerPane::RunToCursor() {
  if (!Paused() || firmware_.Ended()) return;
  const QList<QTableWidgetItem*> selected = code_->selectedItems();
  if (selected.isEmpty()) return;
  const int row = selected.front()->row();
  if (row < 0 || static_cast<std::size_t>(row) >= lineAddresses_.size()) return;
  firmware_.SetRunTo(lineAddresses_[static_cast<std::size_t>(row)]);
  driver_.Run();
}

}  // namespace agsi::host::program
