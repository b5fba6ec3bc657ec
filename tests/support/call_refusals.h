// Fault injection for tests: the host refuses chosen calls of its services,
// to see how a plug-in copes. Installed as the simulator's service gate for
// the helper's lifetime.
#pragma once

#include <algorithm>
#include <vector>

#include "simulator.h"

namespace agsi::testing {

class CallRefusals {
 public:
  explicit CallRefusals(agsi::host::Simulator& sim) : sim_(sim) {
    sim_.SetServiceGate([this](agsi::host::Service service) { return Take(service); });
  }
  ~CallRefusals() { sim_.SetServiceGate(nullptr); }
  CallRefusals(const CallRefusals&) = delete;
  CallRefusals& operator=(const CallRefusals&) = delete;

  // The n-th next call (1 = the next) of that service is refused.
  void Refuse(agsi::host::Service service, int occurrence = 1) {
    if (occurrence >= 1) pending_.push_back(Pending{service, occurrence});
  }

 private:
  struct Pending {
    agsi::host::Service service;
    int remaining;  // calls of the service up to and including the refused one
  };

  bool Take(agsi::host::Service service) {
    bool refused = false;
    for (Pending& pending : pending_) {
      if (pending.service == service && --pending.remaining == 0) refused = true;
    }
    std::erase_if(pending_, [](const Pending& p) { return p.remaining <= 0; });
    return refused;
  }

  agsi::host::Simulator& sim_;
  std::vector<Pending> pending_;
};

}  // namespace agsi::testing
