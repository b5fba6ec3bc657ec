#include "display_probe.h"

#include <QDir>
#include <QLibraryInfo>

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace agsi::host::program {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The connection to the X server of `display`, or null when it does not
// answer.
std::shared_ptr<void> ConnectToXServer(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (connection == nullptr) return nullptr;
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::shared_ptr<void>(connection, [](void* open) { xcb_disconnect(static_cast<xcb_connection_t*>(open)); });
}

// The Wayland client library is loaded only to ask: Qt's own Wayland
// platform plug-in needs it too, so where it is missing Wayland is no choice.
bool CompositorAnswers() {
  void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  using Connect = void* (*)(const char*);
  using Disconnect = void (*)(void*);
  const auto connect = reinterpret_cast<Connect>(dlsym(library, "wl_display_connect"));
  const auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "wl_display_disconnect"));
  bool connected = false;
  if (connect != nullptr && disconnect != nullptr) {
    if (void* display = connect(nullptr)) {
      connected = true;
      disconnect(display);
    }
  }
  dlclose(library);
  return connected;
}

bool QtHasWaylandPlugin() {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  return !platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty();
}

}  // namespace

bool DisplayNamed() { return !Variable("DISPLAY").empty() || !Variable("WAYLAND_DISPLAY").empty(); }

DisplayChoice ProbeDisplay() {
  DisplayChoice choice;
  const std::string x11 = Variable("DISPLAY");
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  if (!x11.empty()) {
    if (std::shared_ptr<void> connection = ConnectToXServer(x11)) return {"xcb", "", std::move(connection)};
    choice.problem = "no X server answers at DISPLAY=" + x11;
  }
  if (!wayland.empty()) {
    std::string problem;
    if (!CompositorAnswers()) {
      problem = "no Wayland compositor answers at WAYLAND_DISPLAY=" + wayland;
    } else if (!QtHasWaylandPlugin()) {
      problem = "Qt has no Wayland platform plug-in for WAYLAND_DISPLAY=" + wayland;
    } else {
      return {"wayland", "", nullptr};
    }
    choice.problem = choice.problem.empty() ? problem : choice.problem + ", and " + problem;
  }
  return choice;
}

}  // namespace agsi::host::program
