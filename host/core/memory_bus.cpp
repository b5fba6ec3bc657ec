// The program's bus: byte and word accesses of the 24-bit memory space,
// checked against the memory map and observed by the plug-ins' watches;
// the plug-ins' own reads and writes of memory; and the MAP command that
// opens address ranges.
#include <string>

#include "command.h"
#include "hex_text.h"
#include "simulator.h"

namespace agsi::host {

// The byte's first watch, where nearly every watched byte has just the one;
// the others, and watches set meanwhile, after it.
void Simulator::RunMemoryWatches(uint32_t address, uint32_t listIndex, bool write) {
  lastMemoryAddress_ = address;
  map_.WatchList(listIndex).front()();
  if (map_.Stale() || map_.WatchList(listIndex).size() > 1) [[unlikely]] {
    RunMoreMemoryWatches(address, listIndex, write);
  }
}

// The watches of the byte's list after the first, in the order they were
// set. A watch may set watches (or map memory): the map is then brought up
// to date and the byte's list, which only ever grows at its end, is followed
// on from the next watch.
void Simulator::RunMoreMemoryWatches(uint32_t address, uint32_t listIndex, bool write) {
  for (std::size_t i = 1;; ++i) {
    if (map_.Stale()) [[unlikely]] {
      const MemoryMap::Cell& cell = map_.At(address);
      listIndex = write ? cell.writeWatches : cell.readWatches;
    }
    const std::vector<AgsiCallback>& list = map_.WatchList(listIndex);
    if (i >= list.size()) return;
    lastMemoryAddress_ = address;
    list[i]();
  }
}

void Simulator::ThrowViolation(uint32_t address, bool write) { throw AccessViolation(address, write); }

void Simulator::Write16(uint32_t address, uint16_t value) {
  Write8(address, static_cast<uint8_t>(value & 0xFF));
  Write8(address + 1, static_cast<uint8_t>(value >> 8));
}

uint16_t Simulator::Read16(uint32_t address) {
  const uint16_t low = Read8(address);
  const uint16_t high = Read8(address + 1);
  return static_cast<uint16_t>(low | (high << 8));
}

uint32_t Simulator::SetWatchOnMemory(uint32_t first, uint32_t last, AgsiCallback cb, uint32_t kind) {
  if (!WatchAccepted(Service::kSetWatchOnMemory, first <= last && last < kMemorySize, cb, kind)) return 0;
  map_.AddWatch(first, last, cb, kind);
  if (Tracing()) TraceWatch("AgsiSetWatchOnMemory", HexText(first, 6) + ", " + HexText(last, 6), kind);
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
