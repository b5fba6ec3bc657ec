// What a person at a terminal sees of a headless run: each open plug-in
// window with its caption and the text of its text fields (rows as the
// window wraps them), the LED digits as seven-segment art, the virtual
// registers.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace agsi::host {
class Simulator;
}

namespace agsi::host::program {

// Calls `visit` with each open plug-in window; with `openClosed`, also with
// each closed window that shows text (the LCD's rows and cursor), opened
// through its menu entry so that its plug-in draws it from its model, and
// closed again after the visit. Only where the windows are offscreen: on a
// screen it would flash.
void VisitWindows(Simulator& simulator, bool openClosed, const std::function<void(QWidget*)>& visit);

// The open windows; with `openClosed`, also each closed window that shows
// text (the LCD's rows and cursor): opened through its menu entry for the
// report, so that its plug-in draws it from its model, and closed again.
// Only where the windows are offscreen: on a screen it would flash.
std::string DescribeWindows(Simulator& simulator, bool openClosed = false);
// LED5..LED0 side by side, when all six registers are defined; else "".
std::string DescribeLedDigits(const Simulator& simulator);
std::string DescribeVirtualRegisters(const Simulator& simulator);
std::string DescribeRun(Simulator& simulator, bool openClosed = false);

}  // namespace agsi::host::program
