// The Qt application of a GUI test: on the xcb platform, so that its
// windows go to the test's own X server (XvfbServer) rather than offscreen.
#pragma once

#include <QApplication>

#include <memory>

namespace agsi::host::program::testing {

inline std::unique_ptr<QApplication> StartXcbApplication() {
  qputenv("QT_QPA_PLATFORM", "xcb");
  // QApplication keeps argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "agsi_host_gui_tests";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QApplication>(argc, argv);
}

}  // namespace agsi::host::program::testing
