// Where a control widget of the plug-ins' Qt windows keeps the 8-bit text
// that the window logic set: a QByteArray property of this name, beside the
// control number as the widget's objectName. The host program reads it, as
// the drawing shows some bytes as other glyphs.
#pragma once

namespace agsi::qt {

inline constexpr char kControlTextProperty[] = "controlText";

}  // namespace agsi::qt
