// The entry protocol shared by both plug-ins: check, initialise, reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "agsi.h"

namespace agsi {

using StartUpStep = uint32_t (*)();

// What distinguishes one plug-in's entry from the other's.
struct PluginSteps {
  std::size_t hostServiceCount;       // 27 with AgsiExecuteCommand, else 26
  void (*issueHostCommands)();        // run right after binding; may be null
  std::span<const StartUpStep> startUp;  // in order; the first 0 ends start-up
  StartUpStep reset;
};

// How a plug-in library defines its AgsiEntry: with C linkage, and the one
// symbol it exports (on Windows through the module-definition file, which
// gives the plain, undecorated name).
#if defined(_WIN32)
#define AGSI_PLUGIN_ENTRY extern "C" uint32_t AGSI_CDECL AgsiEntry
#else
#define AGSI_PLUGIN_ENTRY extern "C" __attribute__((visibility("default"))) uint32_t AgsiEntry
#endif

// The body of a plug-in's AgsiEntry.
uint32_t RunAgsiEntry(const PluginSteps& steps, uint32_t code, void* argument);

}  // namespace agsi
