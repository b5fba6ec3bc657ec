#include "entry.h"

#include <cstring>

#include "agsi.h"
#include "host_api.h"

namespace agsi {

namespace {

// A host calls initialise once, before any reset; a second initialisation
// would define the menu entry and every register again, and a reset before
// it would run on unbound services. Both are refused.
enum class Life { kFresh, kInitialising, kInitialised };
Life life = Life::kFresh;

uint32_t Check(const void* argument) {
  uint32_t family = 0;
  std::memcpy(&family, argument, sizeof(family));
  return family == kAgsiFamily80166 ? 1 : 0;
}

uint32_t Initialise(const PluginSteps& steps, const void* argument) {
  std::memcpy(&hostInitBlock, argument, sizeof(hostInitBlock));
  if (BindHostApi(steps.hostServiceCount) == 0) return 0;
  if (steps.issueHostCommands != nullptr) steps.issueHostCommands();
  for (StartUpStep step : steps.startUp) {
    if (step() == 0) return 0;
  }
  return 1;
}

}  // namespace

uint32_t RunAgsiEntry(const PluginSteps& steps, uint32_t code, void* argument) {
  switch (code) {
    case kAgsiCheck:
      return argument != nullptr ? Check(argument) : 0;
    case kAgsiInitialise: {
      if (argument == nullptr || life != Life::kFresh) return 0;
      life = Life::kInitialising;  // a failed start-up is not tried again
      const uint32_t started = Initialise(steps, argument);
      if (started != 0) life = Life::kInitialised;
      return started;
    }
    case kAgsiReset:
      if (life != Life::kInitialised) return 0;
      return steps.reset() != 0 ? 1 : 0;
    default:
      return 1;
  }
}

}  // namespace agsi
