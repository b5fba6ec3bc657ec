// Our host with plug-ins loaded, reused from one fuzz input to the next.
// A new Simulator for every input would cost more than the input itself
// (its 16 MB memory space is faulted in anew each time); instead each input
// starts from the same state of the one simulator: windows closed, every
// pending timer expired, every chip register written back to 0 (through
// its watches, as a program would) and every plug-in reset. The clock is
// not turned back, which the plug-ins cannot tell: they count in cycles
// from the present. After very many cycles the simulator is made anew.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulator.h"

namespace agsi::fuzz {

class ReusedHost {
 public:
  // `hostModule`, when not empty, is the module whose services the
  // plug-ins bind instead of our own; `setUp` runs after the plug-ins of a
  // new simulator are loaded (the place for a fuzz target's own watches);
  // `flushWindows`, for a target that opens windows, disposes of the
  // windows that closing left behind (a model target opens none and runs
  // without any toolkit).
  explicit ReusedHost(std::vector<std::string> plugins, std::string hostModule = {},
                      std::function<void(agsi::host::Simulator&)> setUp = nullptr,
                      std::function<void()> flushWindows = nullptr);

  // The simulator in its start state for the next input.
  agsi::host::Simulator& Fresh();
  // Gives the simulator up, for an input that runs a simulator of its own
  // with the same plug-ins (which hold one state per process); the next
  // Fresh() makes a new one.
  void Release();

  // The simulator as it is (after Fresh()).
  agsi::host::Simulator& sim() { return *sim_; }
  // Plug-in n as loaded into the current simulator.
  const agsi::host::Plugin& Plugin(std::size_t n) const { return *sim_->Plugins().at(n); }

 private:
  void Renew();
  void CloseWindows();
  bool ExpirePendingTimers();

  std::vector<std::string> plugins_;
  std::string hostModule_;
  std::function<void(agsi::host::Simulator&)> setUp_;
  std::function<void()> flushWindows_;
  std::vector<uint32_t> sfrAddresses_;  // of the current simulator, in table order
  std::unique_ptr<agsi::host::Simulator> sim_;
};

}  // namespace agsi::fuzz
