// A debugger's look at a byte of the memory space: the byte's read watches
// run, so that a device model supplies its current value as it does for a
// program read, but the look is no program access. The clock stands still,
// the observers (trace, waveforms) see nothing, the memory map is not
// checked, and what a plug-in asks about the last program access
// (AgsiGetLastMemoryAddress) stays as it was.
#include "simulator.h"

namespace agsi::host {

uint8_t Simulator::PeekMemory(uint32_t address) {
  if (address >= kMemorySize) return 0;
  const uint32_t watches = map_.At(address).readWatches;
  if (watches != 0) {
    const uint32_t lastAddress = lastMemoryAddress_;
    RunMemoryWatches(address, watches, false);
    lastMemoryAddress_ = lastAddress;
  }
  return memory_[address];
}

}  // namespace agsi::host
