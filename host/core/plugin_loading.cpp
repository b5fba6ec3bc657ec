// Loading plug-ins: the host module whose services they bind, the entry
// protocol (check, initialise, reset), and who is calling while an entry
// runs.
#include <string>

#include "module_loader.h"
#include "simulator.h"

namespace agsi::host {

void Simulator::UseHostModule(const std::string& path) {
  std::string error;
  const uintptr_t module = OpenModule(path, error);
  if (module == 0) throw PluginError(path + ": cannot load host module: " + error);
  hostModule_ = module;
}

uintptr_t Simulator::HostModule() {
  if (hostModule_ != 0) return hostModule_;
  std::string error;
  hostModule_ = OpenDefaultHostModule(error);
  if (hostModule_ == 0) throw PluginError("cannot load the host module: " + error);
  return hostModule_;
}

uint32_t Simulator::CallEntry(Plugin& plugin, uint32_t code, void* argument) {
  Plugin* outer = callingPlugin_;
  callingPlugin_ = &plugin;
  const uint32_t result = plugin.entry(code, argument);
  callingPlugin_ = outer;
  if (Tracing()) Trace(TraceKind::kService, plugin.path + ": AgsiEntry(" + std::to_string(code) + ") = " +
                                                 std::to_string(result));
  return result;
}

Plugin& Simulator::Load(const std::string& path) {
  const uintptr_t module = HostModule();
  std::string error;
  const uintptr_t handle = OpenModule(path, error);
  if (handle == 0) throw PluginError(path + ": cannot load: " + error);
  for (const auto& loaded : plugins_) {
    // The platform gives the same module again: its one state is taken already.
    if (loaded->handle == handle) {
      throw PluginError(path + ": already loaded as " + loaded->path +
                        " (a plug-in library keeps one state per process, so it is loaded once)");
    }
  }
  void* entry = FindExport(handle, "AgsiEntry");
  if (entry == nullptr) throw PluginError(path + ": not a plug-in: it exports no AgsiEntry");

  auto plugin = std::make_unique<Plugin>();
  plugin->path = path;
  plugin->handle = handle;
  plugin->entry = reinterpret_cast<EntryFunction>(entry);
  Plugin& loaded = *plugins_.emplace_back(std::move(plugin));

  uint32_t family = kAgsiFamily80166;
  if (CallEntry(loaded, kAgsiCheck, &family) == 0) {
    throw PluginError(path + ": refused the 80166 processor family (entry code 0)");
  }
  HostInitBlock block{{module, 0, 0, 0}};
  if (CallEntry(loaded, kAgsiInitialise, &block) == 0) {
    throw PluginError(path + ": initialisation failed (entry code 1)");
  }
  loaded.initialised = true;
  return loaded;
}

void Simulator::ResetAll() {
  if (changes_) changes_(Change{Change::Kind::kReset, 0, 0});
  std::string failures;
  for (auto& plugin : plugins_) {
    if (!plugin->initialised) continue;
    if (CallEntry(*plugin, kAgsiReset, nullptr) == 0) {
      failures += (failures.empty() ? "" : "; ") + plugin->path + ": reset failed (entry code 3)";
    }
  }
  if (!failures.empty()) throw PluginError(failures);
}

}  // namespace agsi::host
