// Writes a library's dialog templates and bitmaps as a resource script for
// the Windows build: one DIALOG per template, its drop-down lists' items as
// DLGINIT data, and a BITMAP per bitmap file. The templates are the data the
// Qt windows are built from, so the two platforms show the same layout.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "dialog_template.h"

namespace agsi {

// `bitmapFolder` holds the BMP files that the templates' bitmaps name.
void WriteResourceScript(std::ostream& out, std::span<const DialogTemplate* const> templates,
                         const std::string& bitmapFolder);

// A UTF-8 text as a resource string literal in the 8-bit Windows code page
// 1252 (Latin-1 here): quotes doubled, other bytes outside printable ASCII
// as octal escapes.
std::string ResourceString(const char* utf8);

}  // namespace agsi
