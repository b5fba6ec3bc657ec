// What each byte of the 24-bit memory space is to the program: mapped for
// reading, for writing, and which plug-in watches observe it. A program
// access looks its byte up in a table of 256-byte pages, so that its cost
// does not depend on how many map ranges and watches exist; the table is
// rebuilt (at the next access) when a range or a watch is added, never
// searched per access.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "agsi.h"
#include "core_api.h"

namespace agsi::host {

inline constexpr uint32_t kMemorySize = 1u << 24;  // 24-bit linear addresses

struct MappedRange {
  uint32_t first = 0;
  uint32_t last = 0;
  bool read = false;
  bool write = false;
};

class AGSI_CORE_API MemoryMap {
 public:
  // One byte's attributes: the kinds of program access it takes, and its
  // read and write watch lists (0 = none) by index into the map's lists.
  struct Cell {
    uint32_t readWatches = 0;
    uint32_t writeWatches = 0;
    bool readable = false;
    bool writable = false;
    friend bool operator==(const Cell&, const Cell&) = default;
    friend auto operator<=>(const Cell&, const Cell&) = default;
  };

  MemoryMap();

  void AddRange(const MappedRange& range);
  void AddWatch(uint32_t first, uint32_t last, AgsiCallback callback, uint32_t kind);
  const std::vector<MappedRange>& Ranges() const { return ranges_; }

  // The attributes of an address below kMemorySize.
  const Cell& At(uint32_t address) {
    if (stale_) [[unlikely]] Rebuild();
    return (*pages_[address >> kPageBits])[address & (kPageSize - 1)];
  }

  // The callbacks of a watch list, in the order the watches were set. The
  // list may grow while it runs (a watch may set watches): index it afresh
  // after every callback, once At() has brought the map up to date.
  const std::vector<AgsiCallback>& WatchList(uint32_t index) const { return watchLists_[index]; }

  // Whether a range or watch was added since the table was last built.
  bool Stale() const { return stale_; }

 private:
  static constexpr uint32_t kPageBits = 8;
  static constexpr uint32_t kPageSize = 1u << kPageBits;
  static constexpr uint32_t kPageCount = kMemorySize >> kPageBits;
  using Page = std::array<Cell, kPageSize>;

  struct Watch {
    uint32_t first;
    uint32_t last;
    AgsiCallback callback;
    uint32_t kind;
  };

  void Rebuild();
  uint32_t InternWatchList(const std::vector<uint32_t>& watches);
  const Page* UniformPage(const Cell& cell);
  void Fill(uint32_t first, uint32_t end, const Cell& cell);
  Page& MixedPage(uint32_t page);

  std::vector<MappedRange> ranges_;
  std::vector<Watch> watches_;
  bool stale_ = false;

  // Built from ranges_ and watches_: a page is shared by every page whose
  // bytes are all alike, or the map's own when ranges or watches begin or
  // end inside it.
  std::vector<const Page*> pages_;
  std::vector<std::unique_ptr<Page>> uniformPages_;
  std::vector<std::unique_ptr<Page>> mixedPages_;
  std::vector<uint32_t> usedPages_;  // pages not empty in the current build
  std::vector<std::vector<AgsiCallback>> watchLists_;
  uint32_t lastMixedPage_ = 0;
  std::map<std::vector<uint32_t>, uint32_t> internedLists_;
  std::map<Cell, std::size_t> internedPages_;
};

}  // namespace agsi::host
