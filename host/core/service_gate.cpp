// The service gate: asked before each call of a service that can be
// refused, so that a test can see how a plug-in copes with a refusal. The
// refusal shows in the trace, where the call itself does not.
#include <utility>

#include "simulator.h"

namespace agsi::host {

void Simulator::SetServiceGate(ServiceGate gate) { gate_ = std::move(gate); }

bool Simulator::AskGate(Service service) {
  const bool refused = gate_(service);
  if (refused && Tracing()) Trace(TraceKind::kService, "(call refused by the host)");
  return refused;
}

}  // namespace agsi::host
