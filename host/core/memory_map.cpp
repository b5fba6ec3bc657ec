#include "memory_map.h"

#include <algorithm>
#include <map>
#include <set>

namespace agsi::host {

MemoryMap::MemoryMap() {
  watchLists_.emplace_back();  // list 0: no watch
  uniformPages_.push_back(std::make_unique<Page>());
  pages_.assign(kPageCount, uniformPages_.front().get());
}

void MemoryMap::AddRange(const MappedRange& range) {
  ranges_.push_back(range);
  stale_ = true;
}

void MemoryMap::AddWatch(uint32_t first, uint32_t last, AgsiCallback callback, uint32_t kind) {
  watches_.push_back(Watch{first, last, callback, kind});
  stale_ = true;
}

// One sweep over the points where a range or a watch begins or ends: between
// two such points every byte is alike.
void MemoryMap::Rebuild() {
  struct Edge {
    uint32_t at;
    bool opens;
    bool isWatch;
    uint32_t index;
  };
  std::vector<Edge> edges;
  edges.reserve(2 * (ranges_.size() + watches_.size()));
  for (uint32_t i = 0; i < ranges_.size(); ++i) {
    edges.push_back({ranges_[i].first, true, false, i});
    edges.push_back({ranges_[i].last + 1, false, false, i});
  }
  for (uint32_t i = 0; i < watches_.size(); ++i) {
    edges.push_back({watches_[i].first, true, true, i});
    edges.push_back({watches_[i].last + 1, false, true, i});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });

  watchLists_.resize(1);
  uniformPages_.resize(1);
  mixedPages_.clear();
  // Only the pages the last build gave something are set back: a host that
  // maps a few bytes at a time rebuilds in proportion to what it mapped.
  for (const uint32_t page : usedPages_) pages_[page] = uniformPages_.front().get();
  usedPages_.clear();
  internedLists_.clear();
  internedPages_.clear();

  uint32_t readers = 0;
  uint32_t writers = 0;
  std::set<uint32_t> readWatches;  // by index: the order the watches were set
  std::set<uint32_t> writeWatches;
  uint32_t from = 0;
  for (std::size_t e = 0; e < edges.size();) {
    const uint32_t at = edges[e].at;
    if (at > from) {
      const Cell cell{InternWatchList({readWatches.begin(), readWatches.end()}),
                      InternWatchList({writeWatches.begin(), writeWatches.end()}), readers > 0, writers > 0};
      Fill(from, at, cell);
      from = at;
    }
    for (; e < edges.size() && edges[e].at == at; ++e) {
      const Edge& edge = edges[e];
      if (edge.isWatch) {
        auto& list = watches_[edge.index].kind == kAgsiWriteAccess ? writeWatches : readWatches;
        if (edge.opens) {
          list.insert(edge.index);
        } else {
          list.erase(edge.index);
        }
      } else {
        const int step = edge.opens ? 1 : -1;
        if (ranges_[edge.index].read) readers += step;
        if (ranges_[edge.index].write) writers += step;
      }
    }
  }
  stale_ = false;
}

uint32_t MemoryMap::InternWatchList(const std::vector<uint32_t>& watches) {
  if (watches.empty()) return 0;
  const auto [found, added] = internedLists_.try_emplace(watches, static_cast<uint32_t>(watchLists_.size()));
  if (added) {
    std::vector<AgsiCallback>& callbacks = watchLists_.emplace_back();
    for (const uint32_t index : watches) callbacks.push_back(watches_[index].callback);
  }
  return found->second;
}

const MemoryMap::Page* MemoryMap::UniformPage(const Cell& cell) {
  if (cell == Cell{}) return uniformPages_.front().get();
  const auto [found, added] = internedPages_.try_emplace(cell, uniformPages_.size());
  if (added) {
    auto page = std::make_unique<Page>();
    page->fill(cell);
    uniformPages_.push_back(std::move(page));
  }
  return uniformPages_[found->second].get();
}

// Gives the bytes [first, end) the cell: whole pages share a uniform page,
// the partial pages at either end get (or keep) one of their own. Called in
// ascending order of addresses, so a partial page seen again is the last
// one made.
void MemoryMap::Fill(uint32_t first, uint32_t end, const Cell& cell) {
  const bool empty = cell == Cell{};
  const Page* uniform = nullptr;
  end = std::min(end, kMemorySize);
  for (uint32_t address = first; address < end;) {
    const uint32_t page = address >> kPageBits;
    const uint32_t offset = address & (kPageSize - 1);
    const uint32_t count = std::min(kPageSize - offset, end - address);
    if (count == kPageSize) {
      if (!empty) {
        if (uniform == nullptr) uniform = UniformPage(cell);
        pages_[page] = uniform;
        usedPages_.push_back(page);
      }
    } else {
      Page& own = MixedPage(page);
      std::fill(own.begin() + offset, own.begin() + offset + count, cell);
    }
    address += count;
  }
}

MemoryMap::Page& MemoryMap::MixedPage(uint32_t page) {
  if (mixedPages_.empty() || lastMixedPage_ != page) {
    mixedPages_.push_back(std::make_unique<Page>(*pages_[page]));
    pages_[page] = mixedPages_.back().get();
    usedPages_.push_back(page);
    lastMixedPage_ = page;
  }
  return *mixedPages_.back();
}

}  // namespace agsi::host
