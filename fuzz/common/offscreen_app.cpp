#include "offscreen_app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>
#include <cstdlib>

namespace agsi::fuzz {

void EnsureOffscreenApplication() {
  if (QApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "agsi-fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the process
}

void DeliverWindowTicks(QWidget* window) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (window == nullptr || dispatcher == nullptr) return;
  const QPointer<QWidget> alive(window);
  for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(window)) {
    if (alive.isNull()) return;  // a tick may close the window
    QTimerEvent tick(timer.timerId);
    QCoreApplication::sendEvent(window, &tick);
  }
}

void RunPostedEvents() { QCoreApplication::sendPostedEvents(); }

void FlushClosedWindows() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace agsi::fuzz
