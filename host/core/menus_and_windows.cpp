// The plug-ins' menu entries and windows: entries offered by initialised
// plug-ins, the host's selection, update and close of their windows, and
// which window has the focus.
#include <string>

#include "hex_text.h"
#include "simulator.h"

namespace agsi::host {

uint32_t Simulator::DefineMenuItem(MenuEntry* entry) {
  if (Refused(Service::kDefineMenuItem) || entry == nullptr || entry->onSelect == nullptr ||
      callingPlugin_ == nullptr) {
    return 0;
  }
  callingPlugin_->menuEntries.push_back(entry);
  if (Tracing()) {
    Trace(TraceKind::kService, std::string("AgsiDefineMenuItem(\"") + (entry->menuText ? entry->menuText : "") +
                                   "\", " + std::to_string(entry->dialogId) + ")");
  }
  return 1;
}

std::vector<MenuEntry*> Simulator::MenuEntries() const {
  std::vector<MenuEntry*> entries;
  for (const auto& plugin : plugins_) {
    if (plugin->initialised) entries.insert(entries.end(), plugin->menuEntries.begin(), plugin->menuEntries.end());
  }
  return entries;
}

MenuEntry* Simulator::FindMenuEntry(std::string_view text) const {
  for (MenuEntry* entry : MenuEntries()) {
    std::string plain;
    for (const char* c = entry->menuText; c != nullptr && *c != '\0'; ++c) {
      if (*c != '&') plain += *c;
    }
    if (plain == text) return entry;
  }
  return nullptr;
}

void Simulator::SelectMenuEntry(MenuEntry* entry) {
  if (entry == nullptr || entry->onSelect == nullptr) throw UsageError("no such menu entry");
  entry->onSelect(entry);
}

void Simulator::UpdateWindows() {
  for (MenuEntry* entry : MenuEntries()) {
    WindowSlot* slot = entry->slot;
    if (slot != nullptr && slot->window != 0 && slot->update != nullptr) slot->update();
  }
}

void Simulator::CloseWindows() {
  for (MenuEntry* entry : MenuEntries()) {
    WindowSlot* slot = entry->slot;
    if (slot != nullptr && slot->window != 0 && slot->close != nullptr) slot->close(slot);
  }
}

uint32_t Simulator::HandleFocus(uintptr_t window) {
  focus_ = window;
  if (Tracing()) {
    std::string text = "AgsiHandleFocus(";
    if (window == 0) {
      text += "null)";
    } else {
      text += HexText(window, 1);
      text += ")";
      for (MenuEntry* entry : MenuEntries()) {
        if (entry->slot != nullptr && entry->slot->window == window && entry->menuText != nullptr) {
          text += std::string(" window of \"") + entry->menuText + "\"";
        }
      }
    }
    Trace(TraceKind::kService, text);
  }
  return 1;
}

}  // namespace agsi::host
