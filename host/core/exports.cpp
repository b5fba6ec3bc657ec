// The host module: the Agsi* services, exported by name, each forwarding to
// the process's active Simulator. Without an active simulator every service
// fails (0).
//
// Built a second and third time with one service left out, as the module of
// a host that lacks that service, so that the plug-ins' binding can be tested
// against it.
#include <cstdint>

#include "agsi.h"
#include "simulator.h"

// On Windows the services are exported from the host program itself; the
// names stay plain since every service uses the C calling convention.
#if defined(_WIN32)
#define AGSI_HOST_EXPORT extern "C" __declspec(dllexport)
#else
#define AGSI_HOST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

template <typename Call>
auto WithSimulator(Call call) -> decltype(call(*agsi::host::Simulator::Active())) {
  agsi::host::Simulator* simulator = agsi::host::Simulator::Active();
  if (simulator == nullptr) return 0;
  return call(*simulator);
}

using agsi::host::Simulator;

}  // namespace

#ifndef AGSI_OMIT_EXECUTE_COMMAND
AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiExecuteCommand(const char* command) {
  return WithSimulator([&](Simulator& s) { return command != nullptr ? s.ExecuteCommand(command) : 0u; });
}
#endif

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiDefineSFR(const char* name, uint32_t address, uint32_t typeCode, uint32_t) {
  return WithSimulator([&](Simulator& s) { return s.DefineSfr(name, address, typeCode); });
}

AGSI_HOST_EXPORT uintptr_t AGSI_CDECL AgsiDefineVTR(const char* name, uint32_t typeCode, uint32_t initialValue) {
  return WithSimulator([&](Simulator& s) { return s.DefineVtr(name, typeCode, initialValue); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiSetWatchOnMemory(uint32_t first, uint32_t last, AgsiCallback cb, uint32_t kind) {
  return WithSimulator([&](Simulator& s) { return s.SetWatchOnMemory(first, last, cb, kind); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiSetWatchOnSFR(uint32_t address, AgsiCallback cb, uint32_t kind) {
  return WithSimulator([&](Simulator& s) { return s.SetWatchOnSfr(address, cb, kind); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiSetWatchOnVTR(uintptr_t vtr, AgsiCallback cb, uint32_t kind) {
  return WithSimulator([&](Simulator& s) { return s.SetWatchOnVtr(vtr, cb, kind); });
}

AGSI_HOST_EXPORT uintptr_t AGSI_CDECL AgsiCreateTimer(AgsiCallback cb) {
  return WithSimulator([&](Simulator& s) { return s.CreateTimer(cb); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiSetTimer(uintptr_t timer, uint32_t cycles) {
  return WithSimulator([&](Simulator& s) { return s.SetTimer(timer, cycles); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiReadSFR(uint32_t address, uint32_t* value, uint32_t* second, uint32_t mask) {
  return WithSimulator([&](Simulator& s) { return s.ReadSfrForPlugin(address, value, second, mask); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiReadVTR(uintptr_t vtr, uint32_t* value) {
  return WithSimulator([&](Simulator& s) { return s.ReadVtr(vtr, value); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiWriteVTR(uintptr_t vtr, uint32_t value) {
  return WithSimulator([&](Simulator& s) { return s.WriteVtr(vtr, value); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiReadMemory(uint32_t address, uint32_t count, uint8_t* buffer) {
  return Simulator::ReadActiveMemory(address, count, buffer);
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiWriteMemory(uint32_t address, uint32_t count, const uint8_t* buffer) {
  return Simulator::WriteActiveMemory(address, count, buffer);
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiDefineMenuItem(MenuEntry* entry) {
  return WithSimulator([&](Simulator& s) { return s.DefineMenuItem(entry); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiHandleFocus(uintptr_t window) {
  return WithSimulator([&](Simulator& s) { return s.HandleFocus(window); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiDeclareInterrupt(uint32_t vectorAddress, uint32_t controlRegister,
                                                            const char* name) {
  // Without a processor (a script is the program) nothing can be declared.
  return WithSimulator([&](Simulator& s) -> uint32_t {
    return s.Link() != nullptr && s.Link()->DeclareInterrupt(vectorAddress, controlRegister, name) ? 1 : 0;
  });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiWriteSFR(uint32_t address, uint32_t value, uint32_t mask) {
  return WithSimulator([&](Simulator& s) { return s.WriteSfrForPlugin(address, value, mask); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiSetSFRReadValue(uint32_t value) {
  return WithSimulator([&](Simulator& s) { return s.SetSfrReadValue(value); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiGetLastMemoryAddress(void) {
  return WithSimulator([&](Simulator& s) { return s.LastMemoryAddress(); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiIsSimulatorAccess(void) {
  return WithSimulator([&](Simulator& s) { return s.IsSimulatorAccess(); });
}

#ifndef AGSI_OMIT_GET_CLOCK
AGSI_HOST_EXPORT uint64_t AGSI_CDECL AgsiGetClock(void) {
  return WithSimulator([&](Simulator& s) { return s.Clock(); });
}
#endif

// With a stimulus script as the program there is no processor: 0 for each.
AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiGetProgramCounter(void) {
  return WithSimulator([](Simulator& s) -> uint32_t { return s.Link() != nullptr ? s.Link()->ProgramCounter() : 0; });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiIsInInterrupt(void) {
  return WithSimulator([](Simulator& s) -> uint32_t { return s.Link() != nullptr && s.Link()->InInterrupt() ? 1 : 0; });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiIsSleeping(void) {
  return WithSimulator([](Simulator& s) -> uint32_t { return s.Link() != nullptr && s.Link()->Sleeping() ? 1 : 0; });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiStopSimulator(void) {
  return WithSimulator([&](Simulator& s) { return s.RequestStop(); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiTriggerReset(void) {
  return WithSimulator([&](Simulator& s) { return s.RequestReset(); });
}

AGSI_HOST_EXPORT uint32_t AGSI_CDECL AgsiUpdateWindows(void) {
  return WithSimulator([&](Simulator& s) { return s.RequestUpdate(); });
}
