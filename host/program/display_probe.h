// Whether the display that the environment names can be used, found out
// before Qt tries: Qt's platform plug-ins end the process when their
// server does not answer, and the host would rather run headless or say why.
#pragma once

#include <memory>
#include <string>

namespace agsi::host::program {

struct DisplayChoice {
  std::string platform;  // "xcb" or "wayland": a window system that answered; "" when none did
  std::string problem;   // why none can be used, one line ("" when none is named at all)
  // The probe's own connection, held until Qt has connected: an X server
  // that loses its last client resets and refuses connections meanwhile.
  std::shared_ptr<void> connection;
};

// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool DisplayNamed();

// Tries the X server of DISPLAY, then the Wayland compositor of
// WAYLAND_DISPLAY (which needs Qt's Wayland platform plug-in too).
DisplayChoice ProbeDisplay();

}  // namespace agsi::host::program
