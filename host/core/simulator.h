// The core of our simulator host: a cycle clock with one-shot timers, a
// 24-bit memory space opened by MAP commands, chip registers, virtual
// registers, watches on all three, menu entries and window focus, and the
// plug-ins loaded through the platform's module loader. The exported Agsi*
// services (exports.cpp) forward to the one active Simulator of the process.
//
// Its members are defined in one file per concern: plugin_loading.cpp,
// clock_and_timers.cpp, memory_bus.cpp, chip_registers.cpp,
// virtual_registers.cpp, the watch services' common part in watches.cpp,
// menus_and_windows.cpp, service_gate.cpp, tracing.cpp; simulator.cpp holds its life and the plug-ins' requests.
//
// Everything runs on the caller's thread, one call at a time. A plug-in
// callback may re-enter the host (a write inside a watch runs that write's
// watches before it returns).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "agsi.h"
#include "core_api.h"
#include "cpu_link.h"
#include "memory_map.h"
#include "timer_queue.h"

namespace agsi::host {

// Built-in chip registers of the 80C166 that the plug-ins rely on.
inline constexpr uint32_t kP2 = 0xFFC0;
inline constexpr uint32_t kDP2 = 0xFFC2;
inline constexpr uint32_t kP8 = 0xFFD4;
inline constexpr uint32_t kDP8 = 0xFFD6;
inline constexpr uint32_t kADDRSEL3 = 0xFE1C;
inline constexpr uint32_t kBUSCON3 = 0xFF18;

// A program access outside the mapped ranges, or of the wrong kind.
class AGSI_CORE_API AccessViolation : public std::runtime_error {
 public:
  AccessViolation(uint32_t address, bool write);
  uint32_t address() const { return address_; }
  bool write() const { return write_; }

 private:
  uint32_t address_;
  bool write_;
};

// A plug-in that cannot be loaded, or whose entry refused a code. The
// message names the file and the entry code.
class AGSI_CORE_API PluginError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bad request of the user or the script: unknown register, bad value.
class AGSI_CORE_API UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A move of the clock past its last cycle (Simulator::kLastCycle).
class AGSI_CORE_API ClockRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

using EntryFunction = decltype(&::AgsiEntry);

struct Plugin {
  std::string path;
  uintptr_t handle = 0;  // never closed: a plug-in's state lives as long as the process
  EntryFunction entry = nullptr;
  // Only a plug-in that accepted the initialise code is reset, and only its
  // menu entries are offered.
  bool initialised = false;
  std::vector<MenuEntry*> menuEntries;
};

// The host services that a service gate can refuse.
enum class Service {
  kDefineSfr,
  kDefineVtr,
  kSetWatchOnMemory,
  kSetWatchOnSfr,
  kSetWatchOnVtr,
  kCreateTimer,
  kSetTimer,
  kWriteVtr,
  kDefineMenuItem,
  kExecuteCommand,
  kCount
};

// A value that the program or a plug-in changed, for a waveform recorder:
// a virtual register written (by index), a chip register written (by
// address), a program bus access (address and byte), the plug-ins about to
// be reset.
struct Change {
  enum class Kind { kVtr, kSfr, kBusRead, kBusWrite, kReset };
  Kind kind;
  uint32_t where;
  uint32_t value;
};
using ChangeSink = std::function<void(const Change&)>;

// Asked before each call of a service that can be refused: true refuses it
// (the service fails, 0). A test installs one to see how a plug-in copes
// with a host that refuses; a host without one refuses nothing.
using ServiceGate = std::function<bool(Service)>;

enum class TraceKind { kService, kBus, kRegister, kTimer, kMessage };
using TraceSink = std::function<void(TraceKind, std::string_view)>;

struct VirtualRegister {
  std::string name;
  uint32_t typeCode = 0;
  uint32_t value = 0;
  uint32_t mask = 0xFFFFFFFFu;  // the register's width
  std::vector<AgsiCallback> readWatches;
  std::vector<AgsiCallback> writeWatches;
};

struct ChipRegister {
  std::string name;
  uint32_t address = 0;
  uint16_t value = 0;
  std::vector<AgsiCallback> readWatches;
  std::vector<AgsiCallback> writeWatches;
};

class AGSI_CORE_API Simulator {
 public:
  // The new simulator becomes the process's active one, which the exported
  // services reach; the destructor hands that role back.
  Simulator();
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  static Simulator* Active() { return active_; }

  // ---- plug-ins -------------------------------------------------------
  // The module whose Agsi* exports the plug-ins bind (word 0 of the init
  // block). By default our own libagsihost.so, next to this library.
  void UseHostModule(const std::string& path);
  uintptr_t HostModule();

  // Loads the module, finds AgsiEntry, send code 0 with 80166 and code 1 with the init
  // block. Throws PluginError naming the file and the refused code.
  Plugin& Load(const std::string& path);
  // Code 3 to every initialised plug-in in load order; throws PluginError
  // on a refusal (after every plug-in has been reset).
  void ResetAll();
  const std::vector<std::unique_ptr<Plugin>>& Plugins() const { return plugins_; }

  // ---- clock and timers -----------------------------------------------
  // The clock's last cycle: it counts up to here and no further. Every
  // cycle count stays an exact signed 64-bit number (a script's integer),
  // and no timer deadline (at most this plus a 32-bit time) reaches the
  // timer queue's kNever.
  static constexpr uint64_t kLastCycle = INT64_MAX;
  uint64_t Clock() const { return clock_; }
  // Moves the clock on, running every timer that expires on the way in
  // cycle order (ties in the order of arming), each once per arming.
  // Throws ClockRangeError, with the clock unchanged, for a move past
  // kLastCycle.
  void Advance(uint64_t cycles) {
    if (cycles > kLastCycle - clock_) [[unlikely]] ThrowPastLastCycle(cycles);
    if (timers_.NextDeadline() <= clock_ + cycles) [[unlikely]] {
      RunTimersUntil(clock_ + cycles);
    } else {
      clock_ += cycles;
    }
  }
  // Sets the clock back to cycle 0 (the chip's reset); every armed timer
  // keeps the cycles it still has to run.
  void RestartClock();
  // Cycle of the earliest armed timer, or nullopt (none armed, or none due
  // within the clock's range).
  std::optional<uint64_t> NextDeadline() const;

  // ---- the program's view ---------------------------------------------
  // Byte accesses run the watches: a write stores and then runs the write
  // watches, a read runs the read watches and then returns the byte.
  // (Defined below the class: the program's hot path, inlined where it is
  // called; watches, violations and observers are out of line.)
  void Write8(uint32_t address, uint8_t value);
  uint8_t Read8(uint32_t address);
  // A debugger's look at a byte (memory_peek.cpp): its read watches run,
  // so that a device supplies its current value, without the clock, the
  // observers or the memory map's checks of a program access.
  uint8_t PeekMemory(uint32_t address);
  // Word accesses, little-endian, as two byte accesses (low byte first).
  void Write16(uint32_t address, uint16_t value);
  uint16_t Read16(uint32_t address);
  // Chip registers by address; a read of P2 returns the pin levels.
  void WriteSfr(uint32_t address, uint16_t value);
  uint16_t ReadSfr(uint32_t address);
  std::optional<uint32_t> FindSfr(std::string_view name) const;
  const std::vector<ChipRegister>& Sfrs() const { return sfrs_; }
  // The chip's reset: every chip register back to its reset value, 0 (the
  // 80C166 clears its ports, their directions and the bus registers);
  // no watch runs, as no program access is made.
  void ResetChipRegisters();

  // ---- the user's view of virtual registers ---------------------------
  std::optional<uintptr_t> FindVtr(std::string_view name) const;
  uint32_t ReadVtrAsUser(uintptr_t handle);           // runs read watches
  void EditVtr(uintptr_t handle, uint32_t value);      // runs write watches
  const std::vector<VirtualRegister>& Vtrs() const { return vtrs_; }

  // ---- host commands --------------------------------------------------
  // "MAP first, last read|write" (one or both kinds). Returns 1 when run,
  // 0 (with a message to the trace) when malformed.
  uint32_t ExecuteCommand(std::string_view command);
  const std::vector<MappedRange>& MappedRanges() const { return map_.Ranges(); }

  // ---- menu and windows -----------------------------------------------
  std::vector<MenuEntry*> MenuEntries() const;
  // Finds an entry by its text without the '&' (e.g. "LCD-Module").
  MenuEntry* FindMenuEntry(std::string_view text) const;
  void SelectMenuEntry(MenuEntry* entry);
  void UpdateWindows();
  void CloseWindows();
  uintptr_t Focus() const { return focus_; }

  // ---- requests made by plug-ins through the services -----------------
  bool TakeStopRequest();
  bool TakeResetRequest();
  bool TakeUpdateRequest();

  // ---- the processor, when firmware runs ------------------------------
  // Not owned; null when no processor is attached.
  void SetCpuLink(CpuLink* link) { cpuLink_ = link; }
  CpuLink* Link() const { return cpuLink_; }
  // The memory space's bytes, for a processor that keeps its internal RAM
  // and registers there and fetches code without the bus's watches.
  uint8_t* Memory() { return memory_.get(); }

  // ---- tracing and refusals -------------------------------------------
  void SetTraceSink(TraceSink sink);
  // A note for the user about the run (the processor's peripherals asked
  // for something not modelled): to the trace, else to stderr.
  void Message(const std::string& text) const { Trace(TraceKind::kMessage, text); }
  // A note for the trace alone (--trace): nothing without one.
  void Note(const std::string& text) const {
    if (trace_) trace_(TraceKind::kMessage, text);
  }
  // Told of every change, at the clock of the change.
  void SetChangeSink(ChangeSink sink);
  // Replaces the service gate; an empty one refuses nothing.
  void SetServiceGate(ServiceGate gate);

  // ---- the services, as the exported C functions call them ------------
  uint32_t DefineSfr(const char* name, uint32_t address, uint32_t typeCode);
  uintptr_t DefineVtr(const char* name, uint32_t typeCode, uint32_t initialValue);
  uint32_t SetWatchOnMemory(uint32_t first, uint32_t last, AgsiCallback cb, uint32_t kind);
  uint32_t SetWatchOnSfr(uint32_t address, AgsiCallback cb, uint32_t kind);
  uint32_t SetWatchOnVtr(uintptr_t vtr, AgsiCallback cb, uint32_t kind);
  uintptr_t CreateTimer(AgsiCallback cb);
  uint32_t SetTimer(uintptr_t timer, uint32_t cycles);
  uint32_t ReadSfrForPlugin(uint32_t address, uint32_t* value, uint32_t* second, uint32_t mask);
  uint32_t WriteSfrForPlugin(uint32_t address, uint32_t value, uint32_t mask);
  uint32_t SetSfrReadValue(uint32_t value);
  uint32_t ReadVtr(uintptr_t vtr, uint32_t* value);
  uint32_t WriteVtr(uintptr_t vtr, uint32_t value);
  uint32_t ReadMemory(uint32_t address, uint32_t count, uint8_t* buffer) {
    return ReadFrom(memory_.get(), address, count, buffer);
  }
  uint32_t WriteMemory(uint32_t address, uint32_t count, const uint8_t* buffer) {
    return WriteTo(memory_.get(), address, count, buffer);
  }
  // The same on the active simulator's memory, reached in one step: a
  // plug-in's watch moves a byte this way on nearly every access it sees.
  // 0 while no simulator is active.
  static uint32_t ReadActiveMemory(uint32_t address, uint32_t count, uint8_t* buffer) {
    uint8_t* const memory = activeMemory_;
    if (count == 1 && address < kMemorySize && memory != nullptr && buffer != nullptr) [[likely]] {
      *buffer = memory[address];
      return 1;
    }
    return memory != nullptr ? ReadFrom(memory, address, count, buffer) : 0;
  }
  static uint32_t WriteActiveMemory(uint32_t address, uint32_t count, const uint8_t* buffer) {
    uint8_t* const memory = activeMemory_;
    if (count == 1 && address < kMemorySize && memory != nullptr && buffer != nullptr) [[likely]] {
      memory[address] = *buffer;
      return 1;
    }
    return memory != nullptr ? WriteTo(memory, address, count, buffer) : 0;
  }
  uint32_t DefineMenuItem(MenuEntry* entry);
  uint32_t HandleFocus(uintptr_t window);
  uint32_t LastMemoryAddress() const { return lastMemoryAddress_; }
  uint32_t IsSimulatorAccess() const { return simulatorAccess_ ? 1 : 0; }
  uint32_t RequestStop();
  uint32_t RequestReset();
  uint32_t RequestUpdate();

 private:
  // Whether the host refuses this call of the service; one test of an
  // empty gate unless a test installed one.
  bool Refused(Service service) { return gate_ && AskGate(service); }
  bool AskGate(Service service);
  // What the three watch services check alike: the call is not refused, the
  // watched place exists, there is a callback and the access kind is known.
  bool WatchAccepted(Service service, bool placeExists, AgsiCallback cb, uint32_t kind) {
    return !Refused(service) && placeExists && cb != nullptr && kind <= kAgsiWriteAccess;
  }
  // The trace line of an accepted watch: `service(where, read|write)`.
  [[gnu::cold]] void TraceWatch(const char* service, const std::string& where, uint32_t kind) const;
  void RunMemoryWatches(uint32_t address, uint32_t listIndex, bool write);
  void RunMoreMemoryWatches(uint32_t address, uint32_t listIndex, bool write);
  [[noreturn]] static void ThrowViolation(uint32_t address, bool write);
  void RunTimersUntil(uint64_t target);
  [[noreturn]] void ThrowPastLastCycle(uint64_t cycles) const;
  static bool Fits(uint32_t address, uint32_t count, const void* buffer) {
    return buffer != nullptr && address < kMemorySize && count <= kMemorySize - address;
  }
  // A plug-in's watch mostly moves one byte.
  static void CopyBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
    if (count == 1) {
      *to = *from;
    } else {
      std::memcpy(to, from, count);
    }
  }
  static uint32_t ReadFrom(const uint8_t* memory, uint32_t address, uint32_t count, uint8_t* buffer) {
    if (!Fits(address, count, buffer)) return 0;
    CopyBytes(buffer, memory + address, count);
    return 1;
  }
  static uint32_t WriteTo(uint8_t* memory, uint32_t address, uint32_t count, const uint8_t* buffer) {
    if (!Fits(address, count, buffer)) return 0;
    CopyBytes(memory + address, buffer, count);
    return 1;
  }
  ChipRegister* SfrAt(uint32_t address);
  VirtualRegister* VtrAt(uintptr_t handle);
  uint16_t PortPins(uint32_t address, uint16_t latch);
  uint32_t CallEntry(Plugin& plugin, uint32_t code, void* argument);

  // Observers: the change sink and the trace, each behind one flag tested on
  // the hot paths; the text is made out of line, only when traced.
  bool Observed() const { return observed_; }
  bool Tracing() const { return static_cast<bool>(trace_); }
  void UpdateObserved() { observed_ = static_cast<bool>(trace_) || static_cast<bool>(changes_); }
  void Trace(TraceKind kind, const std::string& text) const;
  [[gnu::cold]] void ObserveBus(bool write, uint32_t address, uint8_t value) const;
  [[gnu::cold]] void TraceVtrWrite(const VirtualRegister& vtr) const;
  [[gnu::cold]] void TraceTimerArmed(uintptr_t handle, uint32_t cycles) const;
  [[gnu::cold]] void TraceExpiry(uintptr_t handle) const;

  std::unique_ptr<uint8_t[], void (*)(void*)> memory_;
  MemoryMap map_;
  TimerQueue timers_;
  std::vector<ChipRegister> sfrs_;
  std::vector<uint32_t> sfrIndex_;  // by address: index in sfrs_ + 1, or 0
  std::vector<VirtualRegister> vtrs_;
  uintptr_t port2_ = 0;             // PORT2, once a plug-in defines it
  std::vector<std::unique_ptr<Plugin>> plugins_;
  Plugin* callingPlugin_ = nullptr;  // the plug-in whose entry is running

  uint64_t clock_ = 0;
  std::optional<uint32_t> sfrReadOverride_;
  uint32_t lastMemoryAddress_ = 0;
  bool simulatorAccess_ = false;
  bool observed_ = false;
  uintptr_t focus_ = 0;
  uintptr_t hostModule_ = 0;
  bool stopRequested_ = false;
  bool resetRequested_ = false;
  bool updateRequested_ = false;
  CpuLink* cpuLink_ = nullptr;

  ServiceGate gate_;
  TraceSink trace_;
  ChangeSink changes_;
  Simulator* previous_ = nullptr;
  static Simulator* active_;
  static uint8_t* activeMemory_;  // active_'s memory
};

inline uint8_t Simulator::Read8(uint32_t address) {
  if (address >= kMemorySize) [[unlikely]] ThrowViolation(address, false);
  const MemoryMap::Cell& cell = map_.At(address);
  if (!cell.readable) [[unlikely]] ThrowViolation(address, false);
  if (cell.readWatches != 0) RunMemoryWatches(address, cell.readWatches, false);
  const uint8_t value = memory_[address];
  if (observed_) [[unlikely]] ObserveBus(false, address, value);
  return value;
}

inline void Simulator::Write8(uint32_t address, uint8_t value) {
  if (address >= kMemorySize) [[unlikely]] ThrowViolation(address, true);
  const MemoryMap::Cell& cell = map_.At(address);
  if (!cell.writable) [[unlikely]] ThrowViolation(address, true);
  const uint32_t watches = cell.writeWatches;
  memory_[address] = value;
  if (observed_) [[unlikely]] ObserveBus(true, address, value);
  if (watches != 0) RunMemoryWatches(address, watches, true);
}

}  // namespace agsi::host
