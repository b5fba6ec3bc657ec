// Fault injection: a test makes the host refuse the n-th next call of a
// service, to see how a plug-in copes.
#include <algorithm>

#include "simulator.h"

namespace agsi::host {

void Simulator::RefuseCall(Service service, int occurrence) {
  if (occurrence >= 1) refusals_.push_back(Refusal{service, occurrence});
}

bool Simulator::TakeRefusal(Service service) {
  bool refused = false;
  for (Refusal& refusal : refusals_) {
    if (refusal.service == service && --refusal.remaining == 0) refused = true;
  }
  std::erase_if(refusals_, [](const Refusal& r) { return r.remaining <= 0; });
  if (refused && Tracing()) Trace(TraceKind::kService, "(call refused by the host)");
  return refused;
}

}  // namespace agsi::host
