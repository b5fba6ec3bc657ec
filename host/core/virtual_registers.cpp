// Virtual registers: the plug-ins' named values (port pins they drive, key
// states, a controller's mode), their widths and watches, and the user's
// reads and edits of them.
#include <string>

#include "hex_text.h"
#include "register_watches.h"
#include "simulator.h"

namespace agsi::host {

namespace {

uint32_t WidthMask(uint32_t typeCode) {
  switch (typeCode) {
    case kAgsiByteVtr: return 0xFFu;
    case kAgsiWordVtr: return 0xFFFFu;
    default: return 0xFFFFFFFFu;
  }
}

}  // namespace

VirtualRegister* Simulator::VtrAt(uintptr_t handle) {
  if (handle == 0 || handle > vtrs_.size()) return nullptr;
  return &vtrs_[handle - 1];
}

std::optional<uintptr_t> Simulator::FindVtr(std::string_view name) const {
  for (std::size_t i = 0; i < vtrs_.size(); ++i) {
    if (vtrs_[i].name == name) return i + 1;
  }
  return std::nullopt;
}

uintptr_t Simulator::DefineVtr(const char* name, uint32_t typeCode, uint32_t initialValue) {
  if (Refused(Service::kDefineVtr) || name == nullptr || *name == '\0' || FindVtr(name)) return 0;
  const uint32_t mask = WidthMask(typeCode);
  vtrs_.push_back(VirtualRegister{name, typeCode, initialValue & mask, mask, {}, {}});
  const uintptr_t handle = vtrs_.size();
  // Port 2's input pins read this register on every read of P2.
  if (vtrs_.back().name == "PORT2") port2_ = handle;
  if (Tracing()) {
    Trace(TraceKind::kService, std::string("AgsiDefineVTR(\"") + name + "\", " + std::to_string(typeCode) + ", " +
                                   std::to_string(initialValue) + ") = " + std::to_string(handle));
  }
  return handle;
}

uint32_t Simulator::SetWatchOnVtr(uintptr_t handle, AgsiCallback cb, uint32_t kind) {
  VirtualRegister* vtr = VtrAt(handle);
  if (!WatchAccepted(Service::kSetWatchOnVtr, vtr != nullptr, cb, kind)) return 0;
  AddRegisterWatch(*vtr, cb, kind);
  if (Tracing()) TraceWatch("AgsiSetWatchOnVTR", vtr->name, kind);
  return 1;
}

uint32_t Simulator::ReadVtr(uintptr_t handle, uint32_t* value) {
  const VirtualRegister* vtr = VtrAt(handle);
  if (vtr == nullptr || value == nullptr) return 0;
  *value = vtr->value;
  return 1;
}

uint32_t Simulator::WriteVtr(uintptr_t handle, uint32_t value) {
  if (Refused(Service::kWriteVtr)) return 0;
  VirtualRegister* vtr = VtrAt(handle);
  if (vtr == nullptr) return 0;
  vtr->value = value & vtr->mask;
  if (changes_) changes_(Change{Change::Kind::kVtr, static_cast<uint32_t>(handle - 1), vtr->value});
  if (Tracing()) [[unlikely]] TraceVtrWrite(*vtr);
  if (!vtr->writeWatches.empty()) RunRegisterWatches(vtrs_, handle - 1, true);
  return 1;
}

uint32_t Simulator::ReadVtrAsUser(uintptr_t handle) {
  if (VtrAt(handle) == nullptr) throw UsageError("no virtual register with handle " + std::to_string(handle));
  RunRegisterWatches(vtrs_, handle - 1, false);
  return vtrs_[handle - 1].value;
}

void Simulator::EditVtr(uintptr_t handle, uint32_t value) {
  if (VtrAt(handle) == nullptr) throw UsageError("no virtual register with handle " + std::to_string(handle));
  simulatorAccess_ = true;
  WriteVtr(handle, value);
  simulatorAccess_ = false;
}

}  // namespace agsi::host
