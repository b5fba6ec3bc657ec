#include "resource_script.h"

#include <cstdio>
#include <stdexcept>

#include "win32_styles.h"

namespace agsi {

namespace {

using win32::StyleFlag;

// Code points up to U+00FF, which is all the templates use.
std::string Latin1Of(const char* utf8) {
  std::string bytes;
  for (const char* p = utf8; *p != '\0'; ++p) {
    const auto lead = static_cast<unsigned char>(*p);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
    } else if ((lead == 0xC2 || lead == 0xC3) && p[1] != '\0') {
      bytes += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(*++p) & 0x3F));
    } else {
      throw std::invalid_argument(std::string("text outside Latin-1 in a dialog template: ") + utf8);
    }
  }
  return bytes;
}

std::string Join(const std::string& left, const char* right) { return left.empty() ? right : left + " | " + right; }

std::string DialogStyleText() {
  std::string text;
  for (const StyleFlag& flag : win32::kDialogStyle) text = Join(text, flag.name);
  return text;
}

// The control's style as the resource compiler takes it; a CONTROL statement
// is visible unless told otherwise.
std::string ControlStyleText(const ControlTemplate& control) {
  std::string text = Join("", "WS_CHILD");
  text = Join(text, win32::ClassOf(control).type.name);
  for (const auto& [bit, flag] : win32::kStyleFlags) {
    if ((control.style & bit) != 0 && win32::Applies(flag, control.kind)) text = Join(text, flag.name);
  }
  if ((control.style & style::kVisible) == 0) text = Join(text, "NOT WS_VISIBLE");
  return text;
}

// A bitmap static names its bitmap by number; other controls carry text.
std::string ControlTextField(const ControlTemplate& control) {
  if (control.kind == ControlKind::kBitmap) return std::to_string(control.bitmap);
  return ResourceString(control.text != nullptr ? control.text : "");
}

void WriteDialog(std::ostream& out, const DialogTemplate& dialog) {
  out << dialog.number << " DIALOG " << dialog.x << ", " << dialog.y << ", " << dialog.width << ", "
      << dialog.height << "\n";
  out << "STYLE " << DialogStyleText() << "\n";
  out << "CAPTION " << ResourceString(dialog.caption) << "\n";
  out << "FONT " << dialog.fontPoints << ", " << ResourceString(dialog.fontName) << "\n";
  out << "BEGIN\n";
  for (const ControlTemplate& control : dialog.controls) {
    out << "  CONTROL " << ControlTextField(control) << ", " << control.number << ", \""
        << win32::ClassOf(control).className << "\", " << ControlStyleText(control) << ", " << control.x << ", "
        << control.y << ", " << control.width << ", " << control.height << "\n";
  }
  out << "END\n\n";
}

// Each entry: control number, message, byte count (a 32-bit word), the bytes;
// a zero word ends the list.
void WriteInitData(std::ostream& out, const DialogTemplate& dialog) {
  bool any = false;
  for (const ControlTemplate& control : dialog.controls) any = any || !control.items.empty();
  if (!any) return;
  out << dialog.number << " " << win32::kInitDataResourceType << "\nBEGIN\n";
  char message[8];
  std::snprintf(message, sizeof message, "0x%04X", win32::kInitDataAddString);
  for (const ControlTemplate& control : dialog.controls) {
    for (const char* item : control.items) {
      // The item and its terminating zero byte, which the count includes.
      std::string literal = ResourceString(item);
      literal.insert(literal.size() - 1, "\\0");
      out << "  " << control.number << ", " << message << ", " << Latin1Of(item).size() + 1 << "L, " << literal
          << ",\n";
    }
  }
  out << "  0\nEND\n\n";
}

void WriteBitmaps(std::ostream& out, const DialogTemplate& dialog, const std::string& folder) {
  for (const BitmapResource& bitmap : dialog.bitmaps) {
    out << bitmap.number << " BITMAP " << ResourceString((folder + "/" + bitmap.fileName).c_str()) << "\n";
  }
}

}  // namespace

std::string ResourceString(const char* utf8) {
  std::string literal = "\"";
  for (const char byte : Latin1Of(utf8)) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '"') {
      literal += "\"\"";
    } else if (byte == '\\') {
      literal += "\\\\";
    } else if (code < 0x20 || code >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", code);
      literal += escape;
    } else {
      literal += byte;
    }
  }
  return literal + "\"";
}

void WriteResourceScript(std::ostream& out, std::span<const DialogTemplate* const> templates,
                         const std::string& bitmapFolder) {
  out << "// Generated from the library's dialog templates; do not edit.\n";
  out << "#include <windows.h>\n#pragma code_page(1252)\n\n";
  for (const DialogTemplate* dialog : templates) {
    WriteDialog(out, *dialog);
    WriteInitData(out, *dialog);
    WriteBitmaps(out, *dialog, bitmapFolder);
  }
}

}  // namespace agsi
