#include "window_placement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <set>

#include "window_access.h"

namespace agsi::host::program {
namespace {

// How long the main window's frame may take to show up.
constexpr qint64 kFrameWaitMs = 300;

// A settings key for a menu entry's text ("Key/LEDs" holds the group
// separator of the settings file).
QString PlaceKey(const MenuEntry& entry) {
  return QStringLiteral("windows/") +
         QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(PlainMenuText(entry))));
}

bool Intersects(const QRect& rect, const std::vector<QRect>& others) {
  return std::any_of(others.begin(), others.end(), [&](const QRect& other) { return rect.intersects(other); });
}

}  // namespace

QPoint FreeSpot(const QRect& screen, const QRect& mainFrame, const QRect& tables, const std::vector<QRect>& taken,
                const QSize& size) {
  // Candidate corners: the screen's edges and the edges just beside the
  // main window and each window already open.
  std::set<int> xs{screen.left(), screen.right() + 1 - size.width(), mainFrame.right() + 1,
                   mainFrame.left() - size.width(), mainFrame.left()};
  std::set<int> ys{screen.top(), screen.bottom() + 1 - size.height(), mainFrame.top(), mainFrame.bottom() + 1,
                   mainFrame.top() - size.height()};
  for (const QRect& rect : taken) {
    xs.insert({rect.right() + 1, rect.left() - size.width(), rect.left()});
    ys.insert({rect.bottom() + 1, rect.top() - size.height(), rect.top()});
  }
  const QPoint anchor(mainFrame.right() + 1, mainFrame.top());
  auto distance = [&](const QPoint& corner) { return (corner - anchor).manhattanLength(); };
  std::vector<QPoint> corners;
  for (const int x : xs) {
    for (const int y : ys) {
      if (screen.contains(QRect(QPoint(x, y), size))) corners.emplace_back(x, y);
    }
  }
  // Nearest first; of two as near, the one that does not rise above the
  // main window's top, then the higher, then the left one.
  std::sort(corners.begin(), corners.end(), [&](const QPoint& a, const QPoint& b) {
    if (distance(a) != distance(b)) return distance(a) < distance(b);
    const bool aAbove = a.y() < anchor.y();
    const bool bAbove = b.y() < anchor.y();
    if (aAbove != bAbove) return bAbove;
    return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
  });
  // Each pass gives up one thing to stay clear of: first the whole main
  // window, then all but its tables.
  for (const QRect& avoided : {mainFrame, tables, QRect()}) {
    std::vector<QRect> blocked = taken;
    if (avoided.isValid()) blocked.push_back(avoided);
    for (const QPoint& corner : corners) {
      if (!Intersects(QRect(corner, size), blocked)) return corner;
    }
  }
  return mainFrame.topLeft();
}

std::string WindowSettingsPath() {
  return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
          QStringLiteral("/agsi-host/windows.ini"))
      .toStdString();
}

void RecallWindowPlaces(const std::string& settingsPath, const std::vector<MenuEntry*>& entries) {
  const QSettings settings(QString::fromStdString(settingsPath), QSettings::IniFormat);
  for (MenuEntry* entry : entries) {
    if (entry->slot == nullptr || entry->slot->rect.left != -1) continue;
    const QRect place = settings.value(PlaceKey(*entry)).toRect();
    if (!place.isValid()) continue;
    // A place on a screen that is gone (another monitor, a smaller
    // display) is forgotten: the window would open out of sight.
    const QScreen* screen = QGuiApplication::screenAt(place.topLeft());
    if (screen == nullptr || !screen->availableGeometry().contains(place.topLeft())) continue;
    entry->slot->rect = {place.left(), place.top(), place.left() + place.width(), place.top() + place.height()};
  }
}

void RememberWindowPlaces(const std::string& settingsPath, const std::vector<MenuEntry*>& entries) {
  QSettings settings(QString::fromStdString(settingsPath), QSettings::IniFormat);
  for (MenuEntry* entry : entries) {
    if (entry->slot == nullptr) continue;
    QRect place;
    if (const QWidget* window = FindSlotWindow(*entry)) {
      place = window->frameGeometry();
    } else if (entry->slot->rect.left != -1) {
      const SlotRect& rect = entry->slot->rect;
      place = QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    }
    if (place.isValid()) settings.setValue(PlaceKey(*entry), place);
  }
  settings.sync();
}

void MoveToFreeSpot(QWidget* window, QWidget* mainWindow, const QRect& tables, const std::vector<QWidget*>& others) {
  const QScreen* screen = mainWindow->screen();
  if (screen == nullptr) return;
  std::vector<QRect> taken;
  for (const QWidget* other : others) taken.push_back(other->frameGeometry());
  // The window manager frames the new window a little later; its frame is
  // as thick as the main window's, once the manager has told how thick
  // that is (without a manager there is no frame).
  QElapsedTimer waited;
  waited.start();
  while (mainWindow->frameGeometry() == mainWindow->geometry() && waited.elapsed() < kFrameWaitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  const QSize frame = mainWindow->frameGeometry().size() - mainWindow->size();
  const QSize size = window->size() + frame;
  const QPoint spot = FreeSpot(screen->availableGeometry(), mainWindow->frameGeometry(), tables, taken, size);
  try {
    MoveWindow(window, spot.x(), spot.y());
  } catch (const std::exception&) {
    // A window manager that keeps its own placement has the last word.
  }
}

}  // namespace agsi::host::program
