// The watches of chip and virtual registers, kept alike: a read list and a
// write list per register.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "agsi.h"

namespace agsi::host {

// Adds an accepted watch of that access kind to the register.
template <typename Register>
void AddRegisterWatch(Register& reg, AgsiCallback cb, uint32_t kind) {
  (kind == kAgsiWriteAccess ? reg.writeWatches : reg.readWatches).push_back(cb);
}

// Runs the read or write watches of a register, by index: a watch may
// declare registers or set watches, which moves the table's storage, so the
// register and its list are fetched afresh after every callback, and
// watches set meanwhile on this register run too.
template <typename Register>
void RunRegisterWatches(const std::vector<Register>& registers, std::size_t index, bool write) {
  for (std::size_t i = 0;; ++i) {
    const Register& reg = registers[index];
    const auto& list = write ? reg.writeWatches : reg.readWatches;
    if (i >= list.size()) return;
    list[i]();
  }
}

}  // namespace agsi::host
