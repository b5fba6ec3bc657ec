// The part that the three watch services (memory, chip registers, virtual
// registers) share beyond their checks: the trace line of an accepted watch.
#include <string>

#include "simulator.h"

namespace agsi::host {

void Simulator::TraceWatch(const char* service, const std::string& where, uint32_t kind) const {
  Trace(TraceKind::kService,
        std::string(service) + "(" + where + ", " + (kind == kAgsiWriteAccess ? "write" : "read") + ")");
}

}  // namespace agsi::host
