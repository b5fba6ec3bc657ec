// How a dialog template's controls are written as the platform's dialog
// resources: window class, the type part of the style, and the Win32 style
// flags for our style bits. The values are the platform's own; they are
// spelt out here so that the resource script writer, which runs on the
// build machine, and the tests that read the compiled resources back share
// one table without the platform's headers.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "dialog_template.h"

namespace agsi::win32 {

struct StyleFlag {
  const char* name;
  uint32_t value;
};

// The windows of both libraries: a visible pop-up with caption, close box and
// a modal dialog's fixed frame, without minimise or maximise boxes, in the
// font of its template.
inline constexpr std::array<StyleFlag, 6> kDialogStyle = {{
    {"DS_MODALFRAME", 0x00000080},
    {"DS_SETFONT", 0x00000040},
    {"WS_POPUP", 0x80000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_SYSMENU", 0x00080000},
}};

inline constexpr uint32_t kChild = 0x40000000;   // WS_CHILD: every control
inline constexpr uint32_t kVisible = 0x10000000; // WS_VISIBLE

// Our style bits as platform flags; which apply depends on the control.
inline constexpr std::array<std::pair<uint32_t, StyleFlag>, 7> kStyleFlags = {{
    {style::kVisible, {"WS_VISIBLE", 0x10000000}},
    {style::kTabStop, {"WS_TABSTOP", 0x00010000}},
    {style::kBorder, {"WS_BORDER", 0x00800000}},
    {style::kMultiLine, {"ES_MULTILINE", 0x0004}},
    {style::kReadOnly, {"ES_READONLY", 0x0800}},
    {style::kAutoHScroll, {"ES_AUTOHSCROLL", 0x0080}},
    {style::kCentreVertically, {"SS_CENTERIMAGE", 0x0200}},
}};

struct ControlClass {
  const char* className;  // as the resource names it
  uint16_t atom;          // the predefined class's ordinal in a compiled template
  StyleFlag type;         // the type part of the style
};

constexpr ControlClass ClassOf(const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::kPushButton:
      return {"Button", 0x0080, {"BS_PUSHBUTTON", 0x0000}};
    case ControlKind::kDefaultPushButton:
      return {"Button", 0x0080, {"BS_DEFPUSHBUTTON", 0x0001}};
    case ControlKind::kAutoCheckBox:
      return {"Button", 0x0080, {"BS_AUTOCHECKBOX", 0x0003}};
    case ControlKind::kGroupBox:
      return {"Button", 0x0080, {"BS_GROUPBOX", 0x0007}};
    case ControlKind::kEdit:
      return {"Edit", 0x0081, {"ES_LEFT", 0x0000}};
    case ControlKind::kStaticText:
      if ((control.style & style::kAlignCentre) != 0) return {"Static", 0x0082, {"SS_CENTER", 0x0001}};
      if ((control.style & style::kAlignRight) != 0) return {"Static", 0x0082, {"SS_RIGHT", 0x0002}};
      return {"Static", 0x0082, {"SS_LEFT", 0x0000}};
    case ControlKind::kBitmap:
      return {"Static", 0x0082, {"SS_BITMAP", 0x000E}};
    case ControlKind::kDropDownList:
      return {"ComboBox", 0x0085, {"CBS_DROPDOWNLIST", 0x0003}};
  }
  return {"Static", 0x0082, {"SS_LEFT", 0x0000}};
}

// The flags of our style bits that a control of this kind takes: the edit
// flags only on edits, vertical centring only on static text.
constexpr bool Applies(const StyleFlag& flag, ControlKind kind) {
  const bool editFlag = flag.name[0] == 'E';
  const bool staticFlag = flag.name[0] == 'S';
  if (editFlag) return kind == ControlKind::kEdit;
  if (staticFlag) return kind == ControlKind::kStaticText;
  return true;
}

// The whole style word of a control as the compiled template holds it.
constexpr uint32_t StyleOf(const ControlTemplate& control) {
  uint32_t value = kChild | ClassOf(control).type.value;
  for (const auto& [bit, flag] : kStyleFlags) {
    if ((control.style & bit) != 0 && Applies(flag, control.kind)) value |= flag.value;
  }
  return value;
}

constexpr uint32_t DialogStyle() {
  uint32_t value = 0;
  for (const StyleFlag& flag : kDialogStyle) value |= flag.value;
  return value;
}

// The init data message that adds a string to a combo box (the 16-bit
// platform's CB_ADDSTRING, the code such resources carry).
inline constexpr uint16_t kInitDataAddString = 0x0403;
// The resource type of dialog init data.
inline constexpr uint16_t kInitDataResourceType = 240;

}  // namespace agsi::win32
