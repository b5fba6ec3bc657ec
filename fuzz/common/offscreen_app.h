// The Qt side of the fuzz targets: one application on the offscreen
// platform for the whole process, as agsi-host has headless, and the
// window events that a fuzz input may ask for.
#pragma once

class QWidget;

namespace agsi::fuzz {

// Creates the process's QApplication on first use (QT_QPA_PLATFORM
// defaults to offscreen).
void EnsureOffscreenApplication();

// Delivers one timer event for every timer running on the window, as the
// platform does when their periods end: the window's ticks, without
// waiting for them in real time.
void DeliverWindowTicks(QWidget* window);

// Handles the events that the windows posted (layout, paint), as the
// host's event loop does between two slices of the program; timers are not
// run here (DeliverWindowTicks does that).
void RunPostedEvents();

// Runs the posted events and deletes the dialogs that closed windows left
// to the event loop, so that nothing of one input's windows outlives it.
void FlushClosedWindows();

}  // namespace agsi::fuzz
