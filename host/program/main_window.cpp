#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "hex_text.h"
#include "register_values.h"
#include "script_driver.h"
#include "simulator.h"
#include "window_access.h"

namespace agsi::host::program {
namespace {

enum RegisterColumn { kNameColumn = 0, kValueColumn = 1, kColumnCount = 2 };

// A register's value in its table cell, with digits for the register's width.
QString HexCell(uint32_t value, uint32_t mask) { return QString::fromStdString(HexText(value, HexDigitsFor(mask))); }

// The user's entry of a register value: hexadecimal with 0x, else decimal.
std::optional<uint64_t> ParseValue(const QString& text) {
  const QString trimmed = text.trimmed();
  bool ok = false;
  const qulonglong value = trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                               ? trimmed.mid(2).toULongLong(&ok, 16)
                               : trimmed.toULongLong(&ok, 10);
  if (!ok || value > static_cast<qulonglong>(INT64_MAX)) return std::nullopt;
  return static_cast<uint64_t>(value);
}

}  // namespace

MainWindow::MainWindow(Simulator& simulator, ScriptDriver& driver, const QString& scriptName, uint64_t clockHz)
    : simulator_(simulator), driver_(driver), clockHz_(clockHz) {
  setWindowTitle(QStringLiteral("agsi-host - %1").arg(scriptName));
  BuildMenus();

  // The run's state and the result of the user's last edit in labels of
  // their own below the registers, wrapped, so that a long message (a
  // script error with its file and line) shows whole; the status bar holds
  // the clock.
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tables = new QHBoxLayout;
  tables_ = tables;
  layout->addLayout(tables, 1);
  BuildRegisterTables();
  tables->addWidget(registers_, 3);
  tables->addWidget(chipRegisters_, 2);
  state_ = new QLabel(central);
  state_->setObjectName(QStringLiteral("state"));
  // A label of its own: the status bar's temporary messages vanish as soon
  // as the mouse passes over a widget with a status tip.
  notice_ = new QLabel(central);
  notice_->setObjectName(QStringLiteral("notice"));
  for (QLabel* label : {state_, notice_}) {
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setContentsMargins(4, 2, 4, 2);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
  }
  // Room for three wrapped lines of the run's state: a script error with
  // its file, line and message.
  state_->setMinimumHeight(3 * state_->fontMetrics().lineSpacing() + 4);
  setCentralWidget(central);
  clock_ = new QLabel(this);
  clock_->setObjectName(QStringLiteral("clock"));
  statusBar()->addWidget(clock_, 1);
  endNotice_ = new QLabel(this);
  endNotice_->setObjectName(QStringLiteral("end notice"));
  statusBar()->addPermanentWidget(endNotice_);

  connect(&driver_, &ScriptDriver::stateChanged, this, &MainWindow::OnStateChanged);
  refreshTimer_.setInterval(kDisplayRefreshPeriod);
  connect(&refreshTimer_, &QTimer::timeout, this, &MainWindow::RefreshDisplay);
  refreshTimer_.start();
  OnStateChanged();
  FitToRegisters();
}

// The default size shows every register of both tables without scrolling:
// each table is at least as large as its rows and columns, and the window
// as large as its parts need.
void MainWindow::FitToRegisters() {
  for (QTableWidget* table : {registers_, chipRegisters_}) {
    QHeaderView* columns = table->horizontalHeader();
    // Measured without the stretch of the last column, which fills the
    // table afterwards.
    columns->setStretchLastSection(false);
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    const int frame = 2 * table->frameWidth();
    int width = frame;
    for (int column = 0; column < table->columnCount(); ++column) width += table->columnWidth(column);
    columns->setStretchLastSection(true);
    table->setMinimumSize(width, columns->sizeHint().height() + table->verticalHeader()->length() + frame);
  }
  resize(minimumSizeHint().expandedTo(QSize(480, 0)));
}

void MainWindow::AddBesideRegisters(QWidget* pane) {
  tables_->addWidget(pane, 4);
  resize(size().expandedTo(minimumSizeHint()));
}

// An editor still open in the table commits its text when it loses the
// focus while the window goes away; by then nothing may react to it.
MainWindow::~MainWindow() { disconnect(registers_, nullptr, this, nullptr); }

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  QMenu* run = menuBar()->addMenu(tr("&Run"));
  runAction_ = run->addAction(tr("&Run"), &driver_, &ScriptDriver::Run);
  runAction_->setShortcut(Qt::Key_F5);
  pauseAction_ = run->addAction(tr("&Pause"), &driver_, &ScriptDriver::Pause);
  pauseAction_->setShortcut(Qt::SHIFT | Qt::Key_F5);
  stepAction_ = run->addAction(tr("&Step"), &driver_, &ScriptDriver::Step);
  stepAction_->setShortcut(Qt::Key_F10);
  resetAction_ = run->addAction(tr("R&eset"), &driver_, &ScriptDriver::Reset);

  QToolBar* tools = addToolBar(tr("Run"));
  tools->setObjectName(QStringLiteral("run tools"));
  for (QAction* action : {runAction_, pauseAction_, stepAction_, resetAction_}) tools->addAction(action);

  // The plug-ins' entries keep their "&" mnemonic.
  peripheralsMenu_ = menuBar()->addMenu(tr("&Peripherals"));
  for (MenuEntry* entry : simulator_.MenuEntries()) {
    QAction* action = peripheralsMenu_->addAction(QString::fromLatin1(entry->menuText));
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, entry] { SelectPeripheral(entry); });
  }
}

void MainWindow::BuildRegisterTables() {
  chipRegisters_ = new QTableWidget(0, kColumnCount, this);
  chipRegisters_->setObjectName(QStringLiteral("chip registers"));
  chipRegisters_->setHorizontalHeaderLabels({tr("Chip register"), tr("Value")});
  chipRegisters_->horizontalHeader()->setStretchLastSection(true);
  chipRegisters_->verticalHeader()->hide();
  chipRegisters_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  registers_ = new QTableWidget(0, kColumnCount, this);
  registers_->setObjectName(QStringLiteral("virtual registers"));
  registers_->setHorizontalHeaderLabels({tr("Virtual register"), tr("Value")});
  registers_->horizontalHeader()->setStretchLastSection(true);
  registers_->verticalHeader()->hide();
  registers_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
  connect(registers_, &QTableWidget::itemChanged, this, &MainWindow::OnRegisterEdited);
}

// The chip registers as the program last wrote them (the latches; P2's
// input pins are what the program reads, not shown here).
void MainWindow::RefreshChipRegisters() {
  const auto& sfrs = simulator_.Sfrs();
  if (chipRegisters_->rowCount() != static_cast<int>(sfrs.size())) {
    chipRegisters_->setRowCount(static_cast<int>(sfrs.size()));
    for (int row = 0; row < chipRegisters_->rowCount(); ++row) {
      const ChipRegister& sfr = sfrs[static_cast<std::size_t>(row)];
      auto* name = new QTableWidgetItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(sfr.name),
                                                                      HexCell(sfr.address, 0xFFFF)));
      name->setFlags(Qt::ItemIsEnabled);
      chipRegisters_->setItem(row, kNameColumn, name);
      auto* value = new QTableWidgetItem;
      value->setFlags(Qt::ItemIsEnabled);
      chipRegisters_->setItem(row, kValueColumn, value);
    }
  }
  for (int row = 0; row < chipRegisters_->rowCount(); ++row) {
    const QString text = HexCell(sfrs[static_cast<std::size_t>(row)].value, 0xFFFF);
    QTableWidgetItem* value = chipRegisters_->item(row, kValueColumn);
    if (value->text() != text) value->setText(text);
  }
}

void MainWindow::SetEndNotice(const QString& text) { endNotice_->setText(text); }

QRect MainWindow::TablesOnScreen() const {
  QRect tables;
  for (const QTableWidget* table : {registers_, chipRegisters_}) {
    tables |= QRect(table->mapToGlobal(QPoint(0, 0)), table->size());
  }
  return tables;
}

void MainWindow::SelectPeripheral(MenuEntry* entry) {
  // The user picks the entry in this window's menu: it is the active
  // window, and so the owner of a window that the entry opens.
  activateWindow();
  WaitUntilActive(this);
  simulator_.SelectMenuEntry(entry);
  RefreshDisplay();
}

void MainWindow::RefreshDisplay() {
  refreshing_ = true;
  clock_->setText(tr("cycle %1 (%2 at %3)")
                      .arg(simulator_.Clock())
                      .arg(QString::fromStdString(FormatTime(simulator_.Clock(), clockHz_)),
                           QString::fromStdString(FormatFrequency(clockHz_))));
  RefreshChipRegisters();
  const auto& vtrs = simulator_.Vtrs();
  if (registers_->rowCount() != static_cast<int>(vtrs.size())) {
    registers_->setRowCount(static_cast<int>(vtrs.size()));
    for (int row = 0; row < registers_->rowCount(); ++row) {
      auto* name = new QTableWidgetItem(QString::fromStdString(vtrs[static_cast<std::size_t>(row)].name));
      name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      registers_->setItem(row, kNameColumn, name);
      registers_->setItem(row, kValueColumn, new QTableWidgetItem);
    }
  }
  for (int row = 0; row < registers_->rowCount(); ++row) {
    const VirtualRegister& vtr = vtrs[static_cast<std::size_t>(row)];
    QTableWidgetItem* value = registers_->item(row, kValueColumn);
    const QString text = HexCell(vtr.value, vtr.mask);
    if (value->text() != text) value->setText(text);
  }
  const std::vector<MenuEntry*> entries = simulator_.MenuEntries();
  const QList<QAction*> actions = peripheralsMenu_->actions();
  for (qsizetype i = 0; i < actions.size() && i < static_cast<qsizetype>(entries.size()); ++i) {
    actions[i]->setChecked(FindSlotWindow(*entries[static_cast<std::size_t>(i)]) != nullptr);
  }
  refreshing_ = false;
}

void MainWindow::OnRegisterEdited(QTableWidgetItem* item) {
  if (refreshing_ || item->column() != kValueColumn) return;
  const auto& vtrs = simulator_.Vtrs();
  const std::string name = vtrs[static_cast<std::size_t>(item->row())].name;
  const std::optional<uint64_t> value = ParseValue(item->text());
  const std::optional<uintptr_t> handle = simulator_.FindVtr(name);
  const VirtualRegister& vtr = vtrs[static_cast<std::size_t>(item->row())];
  if (value && handle && VtrValueProblem(vtr, static_cast<int64_t>(*value))) {
    // Refused whole, not cut to the register's width.
    notice_->setText(QString::fromStdString(*VtrValueProblem(vtr, static_cast<int64_t>(*value))));
  } else if (value && handle) {
    simulator_.EditVtr(*handle, static_cast<uint32_t>(*value));
    notice_->setText(tr("%1 set to %2").arg(QString::fromStdString(name), item->text().trimmed()));
  } else {
    notice_->setText(tr("not a register value: %1 (write 0x1F or 31)").arg(item->text()));
  }
  // The edit shows in the windows at once, as the plug-ins see it.
  simulator_.UpdateWindows();
  RefreshDisplay();
}

void MainWindow::OnStateChanged() {
  state_->setText(QString::fromStdString(driver_.Message()));
  const bool active = driver_.IsActive();
  const bool over = driver_.IsOver();
  runAction_->setEnabled(!active && !over);
  pauseAction_->setEnabled(active);
  stepAction_->setEnabled(!active && !over);
  RefreshDisplay();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  driver_.Pause();
  if (closing_) closing_();
  // Closing the host closes every plug-in window, through its slot.
  simulator_.CloseWindows();
  QMainWindow::closeEvent(event);
}

}  // namespace agsi::host::program
