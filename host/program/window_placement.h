// Where the plug-ins' windows go in a run with a main window: a window that
// the host opens at the start is put where it covers neither the other
// plug-in windows nor, where the screen has room, the main window; and the
// windows' places are remembered from one run to the next in a small
// settings file in the user's configuration folder.
#pragma once

#include <QRect>

#include <string>
#include <vector>

#include "agsi.h"

class QWidget;

namespace agsi::host::program {

// The outer top-left corner for a new window of outer size `size` on
// `screen`: beside the main window where it fits, else over the main
// window's frame but not its `tables`, else anywhere on the screen, never
// over the `taken` rectangles of windows already open; the spot nearest
// the main window's top-right corner. The main window's top-left corner
// when no spot is free.
QPoint FreeSpot(const QRect& screen, const QRect& mainFrame, const QRect& tables, const std::vector<QRect>& taken,
                const QSize& size);

// The settings file of the windows' places:
// $XDG_CONFIG_HOME/agsi-host/windows.ini (~/.config when unset).
std::string WindowSettingsPath();

// Gives each plug-in window that has no place of its own yet in this run
// the place remembered for its menu entry, where that place still lies on
// a screen: the plug-in opens it there, as it reopens a window where it was
// closed.
void RecallWindowPlaces(const std::string& settingsPath, const std::vector<MenuEntry*>& entries);
// Remembers each plug-in window's place: where an open window is, or where
// a closed one was last closed.
void RememberWindowPlaces(const std::string& settingsPath, const std::vector<MenuEntry*>& entries);

// Moves a window that has just opened without a place of its own to a free
// spot (FreeSpot) beside the main window and the other open plug-in windows.
void MoveToFreeSpot(QWidget* window, QWidget* mainWindow, const QRect& tables, const std::vector<QWidget*>& others);

}  // namespace agsi::host::program
