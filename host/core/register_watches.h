// Runs the read or write watches of a chip or virtual register, by index:
// a watch may declare registers or set watches, which moves the table's
// storage, so the register and its list are fetched afresh after every
// callback, and watches set meanwhile on this register run too.
#pragma once

#include <cstddef>
#include <vector>

namespace agsi::host {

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
