#include "entry.h"

#include <cstring>

#include "agsi.h"
#include "host_api.h"

namespace agsi {

namespace {

// A reset runs on the bound host services, so it needs an initialisation
// that succeeded; before that it is refused. A second initialisation starts
// the plug-in over: a host that keeps the library loaded from one session
// to the next initialises it for each.
bool initialised = false;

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
    case kAgsiInitialise:
      if (argument == nullptr) return 0;
      initialised = false;
      initialised = Initialise(steps, argument) != 0;
      return initialised ? 1 : 0;
    case kAgsiReset:
      if (!initialised) return 0;
      return steps.reset() != 0 ? 1 : 0;
    default:
      return 1;
  }
}

}  // namespace agsi
