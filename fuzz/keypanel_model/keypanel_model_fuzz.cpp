// Keylamp's model under fuzz, without any toolkit: the events of
// keypanel_rig.h (ports, key, LED and PORT2 edits, the clock, resets,
// another plug-in's watch in the middle of a scan) on the built
// libkeylamp.so in our host core. The panel is never opened, so each
// input costs microseconds. After every event the registers and the scans
// are checked.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "keypanel_rig.h"

namespace {

namespace keypanel = agsi::fuzz::keypanel;

constexpr std::size_t kMaxEvents = 4096;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  keypanel::StartHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  agsi::host::Simulator& sim = keypanel::FreshInput();
  keypanel::CheckModel();
  agsi::fuzz::FuzzInput in(data, size);
  for (std::size_t events = 0; !in.AtEnd() && events < kMaxEvents; ++events) {
    keypanel::RunModelEvent(sim, static_cast<keypanel::ModelEvent>(in.Byte() % keypanel::kModelEventCount), in);
    keypanel::CheckModel();
  }
  return 0;
}
