// The program's bus: byte and word accesses of the 24-bit memory space,
// checked against the memory map and observed by the plug-ins' watches;
// the plug-ins' own reads and writes of memory; and the MAP command that
// opens address ranges.
#include <cstring>
#include <string>

#include "command.h"
#include "hex_text.h"
#include "simulator.h"

namespace agsi::host {

// The watches of the byte's list, in the order they were set. A watch may
// set watches (or map memory): the map is then brought up to date and the
// byte's list, which only ever grows at its end, is followed on from the
// next watch.
void Simulator::RunMemoryWatches(uint32_t address, uint32_t kind) {
  const bool write = kind == kAgsiWriteAccess;
  for (std::size_t i = 0;; ++i) {
    const MemoryMap::Cell& cell = map_.At(address);
    const std::vector<AgsiCallback>& list = map_.WatchList(write ? cell.writeWatches : cell.readWatches);
    if (i >= list.size()) return;
    lastMemoryAddress_ = address;
    list[i]();
  }
}

void Simulator::Write8(uint32_t address, uint8_t value) {
  if (address >= kMemorySize) throw AccessViolation(address, true);
  const MemoryMap::Cell& cell = map_.At(address);
  if (!cell.writable) throw AccessViolation(address, true);
  const bool watched = cell.writeWatches != 0;
  memory_[address] = value;
  if (Observed()) [[unlikely]] ObserveBus(true, address, value);
  if (watched) RunMemoryWatches(address, kAgsiWriteAccess);
}

uint8_t Simulator::Read8(uint32_t address) {
  if (address >= kMemorySize) throw AccessViolation(address, false);
  const MemoryMap::Cell& cell = map_.At(address);
  if (!cell.readable) throw AccessViolation(address, false);
  if (cell.readWatches != 0) RunMemoryWatches(address, kAgsiReadAccess);
  const uint8_t value = memory_[address];
  if (Observed()) [[unlikely]] ObserveBus(false, address, value);
  return value;
}

void Simulator::Write16(uint32_t address, uint16_t value) {
  Write8(address, static_cast<uint8_t>(value & 0xFF));
  Write8(address + 1, static_cast<uint8_t>(value >> 8));
}

uint16_t Simulator::Read16(uint32_t address) {
  const uint16_t low = Read8(address);
  const uint16_t high = Read8(address + 1);
  return static_cast<uint16_t>(low | (high << 8));
}

uint32_t Simulator::ReadMemory(uint32_t address, uint32_t count, uint8_t* buffer) {
  if (buffer == nullptr || address >= kMemorySize || count > kMemorySize - address) return 0;
  if (count == 1) {
    *buffer = memory_[address];
  } else {
    std::memcpy(buffer, &memory_[address], count);
  }
  return 1;
}

uint32_t Simulator::WriteMemory(uint32_t address, uint32_t count, const uint8_t* buffer) {
  if (buffer == nullptr || address >= kMemorySize || count > kMemorySize - address) return 0;
  if (count == 1) {
    memory_[address] = *buffer;
  } else {
    std::memcpy(&memory_[address], buffer, count);
  }
  return 1;
}

uint32_t Simulator::SetWatchOnMemory(uint32_t first, uint32_t last, AgsiCallback cb, uint32_t kind) {
  if (Refused(Service::kSetWatchOnMemory)) return 0;
  if (cb == nullptr || first > last || last >= kMemorySize || kind > kAgsiWriteAccess) return 0;
  map_.AddWatch(first, last, cb, kind);
  if (Tracing()) {
    Trace(TraceKind::kService, "AgsiSetWatchOnMemory(" + HexText(first, 6) + ", " + HexText(last, 6) + ", " +
                                   (kind == kAgsiWriteAccess ? "write" : "read") + ")");
  }
  return 1;
}

uint32_t Simulator::ExecuteCommand(std::string_view command) {
  if (Refused(Service::kExecuteCommand)) return 0;
  if (Tracing()) Trace(TraceKind::kService, "AgsiExecuteCommand(\"" + std::string(command) + "\")");
  std::string error;
  const std::optional<MappedRange> range = ParseMapCommand(command, error);
  if (!range) {
    Trace(TraceKind::kMessage, "command refused: " + error);
    return 0;
  }
  map_.AddRange(*range);
  return 1;
}

}  // namespace agsi::host
