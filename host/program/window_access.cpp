#include "window_access.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>
#include <QWindow>

#include <charconv>
#include <chrono>
#include <thread>
#include <optional>

#include "qt/control_text_property.h"
#include "simulator.h"

namespace agsi::host::program {
namespace {

using agsi::qt::kControlTextProperty;

struct KeyName {
  std::string_view name;
  Qt::Key key;
};

constexpr KeyName kKeyNames[] = {
    {"Escape", Qt::Key_Escape}, {"Enter", Qt::Key_Return}, {"Return", Qt::Key_Return},
    {"Tab", Qt::Key_Tab},       {"Space", Qt::Key_Space},  {"Up", Qt::Key_Up},
    {"Down", Qt::Key_Down},     {"Left", Qt::Key_Left},    {"Right", Qt::Key_Right},
};

std::string ControlLabel(const QWidget* control) {
  return "control " + control->objectName().toStdString();
}

std::string ToLatin1(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The bytes that the window logic set as the control's text, when the
// control carries them (the plug-ins' controls keep them in a property, as
// their drawing shows some bytes as other glyphs).
std::optional<std::string> ControlBytes(const QWidget* control) {
  const QVariant bytes = control->property(kControlTextProperty);
  if (!bytes.isValid() || bytes.typeId() != QMetaType::QByteArray) return std::nullopt;
  const QByteArray array = bytes.toByteArray();
  return std::string(array.constData(), static_cast<std::size_t>(array.size()));
}

QTextDocument* DocumentOf(QWidget* control) {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->document();
  if (auto* rich = qobject_cast<QTextEdit*>(control)) return rich->document();
  return nullptr;
}

// The rows of a document as its layout breaks them; asking the layout for a
// block's rectangle lays the block out if the widget has not painted yet.
// Each row is given as the drawn text and as its length in characters.
std::vector<QString> DrawnRows(QTextDocument* document) {
  std::vector<QString> rows;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    document->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const QString text = block.text();
    if (layout == nullptr || layout->lineCount() == 0) {
      rows.push_back(text);
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      rows.push_back(text.mid(line.textStart(), line.textLength()));
    }
  }
  return rows;
}

// The control's bytes cut into the rows that it draws: each drawn character
// is one byte, and where the field has more bytes than it draws, the blank
// at a wrap point went into the wrap.
std::vector<std::string> RowsOfBytes(const std::string& bytes, const std::vector<QString>& drawn) {
  std::size_t drawnLeft = 0;
  for (const QString& row : drawn) drawnLeft += static_cast<std::size_t>(row.size());
  std::vector<std::string> rows;
  std::size_t next = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const std::size_t length = static_cast<std::size_t>(drawn[i].size());
    if (i > 0 && next < bytes.size() && bytes[next] == ' ' && bytes.size() - next > drawnLeft) ++next;
    rows.push_back(bytes.substr(std::min(next, bytes.size()), length));
    next += length;
    drawnLeft -= length;
  }
  return rows;
}

std::vector<std::string> WrappedRows(QTextDocument* document) {
  std::vector<std::string> rows;
  for (const QString& row : DrawnRows(document)) rows.push_back(ToLatin1(row));
  return rows;
}

void SendKey(QWidget* target, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

// Where a user clicks a control: a check box on its box, anything else in
// its middle.
QPoint ClickPoint(QWidget* control) {
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    if (indicator.isValid()) return indicator.intersected(box->rect()).center();
  }
  return control->rect().center();
}

}  // namespace

QWidget* FindSlotWindow(const MenuEntry& entry) {
  if (entry.slot == nullptr || entry.slot->window == 0) return nullptr;
  return QWidget::find(static_cast<WId>(entry.slot->window));
}

int ControlNumber(const QWidget* widget) {
  const QByteArray name = widget->objectName().toLatin1();
  int number = 0;
  const char* end = name.constData() + name.size();
  const auto [stop, error] = std::from_chars(name.constData(), end, number);
  if (error != std::errc() || stop != end || number <= 0) return 0;
  return number;
}

QWidget* FindControl(QWidget* window, int control) {
  for (QWidget* widget : window->findChildren<QWidget*>(QString::number(control))) {
    // A window that this one owns is among its children: its controls are
    // not this window's.
    if (ControlNumber(widget) == control && widget->window() == window) return widget;
  }
  throw agsi::host::UsageError("window \"" + WindowCaption(window) + "\" has no control " + std::to_string(control));
}

std::vector<QWidget*> NumberedControls(QWidget* window) {
  std::vector<QWidget*> controls;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (ControlNumber(widget) != 0 && widget->window() == window) controls.push_back(widget);
  }
  return controls;
}

std::string WindowCaption(const QWidget* window) { return window->windowTitle().toStdString(); }

bool IsTextDisplay(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    return label->pixmap().isNull() && !label->text().isEmpty();  // a bitmap control shows no text
  }
  return qobject_cast<const QLineEdit*>(control) != nullptr || qobject_cast<const QPlainTextEdit*>(control) != nullptr ||
         qobject_cast<const QTextEdit*>(control) != nullptr;
}

std::string ControlText(QWidget* control) {
  // A list's text is its selected item, which the window logic selects.
  if (auto* list = qobject_cast<QComboBox*>(control)) return ToLatin1(list->currentText());
  if (std::optional<std::string> bytes = ControlBytes(control)) return *bytes;
  if (auto* line = qobject_cast<QLineEdit*>(control)) return ToLatin1(line->text());
  if (QTextDocument* document = DocumentOf(control)) return ToLatin1(document->toPlainText());
  if (auto* label = qobject_cast<QLabel*>(control)) return ToLatin1(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return ToLatin1(button->text());
  if (auto* list = qobject_cast<QComboBox*>(control)) return ToLatin1(list->currentText());
  if (auto* group = qobject_cast<QGroupBox*>(control)) return ToLatin1(group->title());
  return ToLatin1(control->windowTitle());
}

std::vector<std::string> ControlRows(QWidget* control) {
  if (QTextDocument* document = DocumentOf(control)) {
    if (std::optional<std::string> bytes = ControlBytes(control)) return RowsOfBytes(*bytes, DrawnRows(document));
    return WrappedRows(document);
  }
  std::vector<std::string> rows;
  const std::string text = ControlText(control);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    rows.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

int ControlColumns(QWidget* control) {
  QWidget* area = control;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) area = plain->viewport();
  if (auto* rich = qobject_cast<QTextEdit*>(control)) area = rich->viewport();
  const int advance = control->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  return advance > 0 ? area->width() / advance : 0;
}

bool IsCheckable(const QWidget* control) {
  const auto* button = qobject_cast<const QAbstractButton*>(control);
  return button != nullptr && button->isCheckable();
}

bool IsChecked(QWidget* control) {
  if (!IsCheckable(control)) throw agsi::host::UsageError(ControlLabel(control) + " is no check box");
  return qobject_cast<QAbstractButton*>(control)->isChecked();
}

bool IsShown(QWidget* control) { return control->isVisibleTo(control->window()); }

void Click(QWidget* control) {
  if (!IsShown(control)) throw agsi::host::UsageError("cannot click " + ControlLabel(control) + ": it is hidden");
  const QPointF local(ClickPoint(control));
  const QPointF global(control->mapToGlobal(local.toPoint()));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(control, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(control, &release);
}

bool IsList(const QWidget* control) { return qobject_cast<const QComboBox*>(control) != nullptr; }

int SelectedIndex(QWidget* control) {
  auto* list = qobject_cast<QComboBox*>(control);
  if (list == nullptr) throw agsi::host::UsageError(ControlLabel(control) + " is no drop-down list");
  return list->currentIndex();
}

void SelectItem(QWidget* control, int index) {
  auto* list = qobject_cast<QComboBox*>(control);
  if (list == nullptr) throw agsi::host::UsageError(ControlLabel(control) + " is no drop-down list");
  if (index < 0 || index >= list->count()) {
    throw agsi::host::UsageError(ControlLabel(control) + " has no item " + std::to_string(index) + " (it has " +
                                 std::to_string(list->count()) + ")");
  }
  // The arrow keys move the selection one item at a time and report each
  // move as the user's choice, as a closed drop-down list does.
  const Qt::Key step = index > list->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
  for (int guard = list->count(); list->currentIndex() != index && guard > 0; --guard) SendKey(list, step);
}

void PressKey(QWidget* window, std::string_view keyName) {
  for (const KeyName& entry : kKeyNames) {
    if (entry.name == keyName) {
      QWidget* focus = window->focusWidget();
      SendKey(focus != nullptr ? focus : window, entry.key);
      return;
    }
  }
  throw agsi::host::UsageError("unknown key \"" + std::string(keyName) +
                               "\" (known: Escape, Enter, Return, Tab, Space, Up, Down, Left, Right)");
}

void CloseWindow(QWidget* window) { window->close(); }

ScreenRect OuterRect(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  return {outer.x(), outer.y(), outer.x() + outer.width(), outer.y() + outer.height()};
}

namespace {

// Lets the event loop run until the condition holds or a second has passed.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

void MoveWindow(QWidget* window, int left, int top) {
  const QPoint wanted(left, top);
  // The point is the frame's corner, as where a user drags the caption to.
  if (QWindow* native = window->windowHandle()) {
    native->setFramePosition(wanted);
  } else {
    window->move(wanted);
  }
  // Qt reports the asked-for place at once; the window manager places the
  // frame a little later. The place counts once it has held for a while.
  int steady = 0;
  const bool placed = WaitFor([&] {
    steady = window->frameGeometry().topLeft() == wanted ? steady + 1 : 0;
    if (steady == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return steady >= 4;
  });
  if (!placed) {
    const QPoint at = window->frameGeometry().topLeft();
    throw agsi::host::UsageError("window \"" + WindowCaption(window) + "\" did not move to (" + std::to_string(left) +
                                 ", " + std::to_string(top) + "); it stands at (" + std::to_string(at.x()) + ", " +
                                 std::to_string(at.y()) + ")");
  }
}

bool WaitUntilActive(QWidget* window) {
  return WaitFor([&] { return QApplication::activeWindow() == window; });
}

void ActivateWindow(QWidget* window) {
  window->raise();
  window->activateWindow();
  if (!WaitUntilActive(window)) {
    throw agsi::host::UsageError("window \"" + WindowCaption(window) + "\" did not become active");
  }
}

std::string PlainMenuText(const MenuEntry& entry) {
  std::string plain;
  for (const char* c = entry.menuText; c != nullptr && *c != '\0'; ++c) {
    if (*c != '&') plain += *c;
  }
  return plain;
}

MenuEntry* EntryOfWindow(const std::vector<MenuEntry*>& entries, uintptr_t handle) {
  if (handle == 0) return nullptr;
  for (MenuEntry* entry : entries) {
    if (entry->slot != nullptr && entry->slot->window == handle) return entry;
  }
  return nullptr;
}

std::string Latin1ToTerminal(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else if (byte >= 0xA0) {
      shown += static_cast<char>(0xC0 | (byte >> 6));
      shown += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      shown += "\xC2\xB7";  // middle dot for control codes and the LCD's cursor mark
    }
  }
  return shown;
}

}  // namespace agsi::host::program
