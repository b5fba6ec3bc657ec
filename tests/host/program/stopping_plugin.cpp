// A plug-in that asks the host to stop (AgsiStopSimulator) the moment the
// program writes the word at 0x50000, as a plug-in does that has seen what
// it waited for; it maps that word for the program's writes itself.
#include <dlfcn.h>

#include <cstring>

#include "agsi.h"

namespace {

constexpr uint32_t kStopAddress = 0x50000;
decltype(&AgsiStopSimulator) stopSimulator = nullptr;

// The service's address out of the host module, copied as the word the
// look-up gives.
template <typename Service>
Service LookUp(void* module, const char* name) {
  void* found = dlsym(module, name);
  Service service = nullptr;
  static_assert(sizeof service == sizeof found);
  std::memcpy(&service, &found, sizeof service);
  return service;
}

void AGSI_CDECL OnWrite() { stopSimulator(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) uint32_t AgsiEntry(uint32_t code, void* argument) {
  if (code == kAgsiCheck) return *static_cast<const uint32_t*>(argument) == kAgsiFamily80166 ? 1 : 0;
  if (code != kAgsiInitialise) return 1;
  void* module = reinterpret_cast<void*>(static_cast<const HostInitBlock*>(argument)->words[0]);
  stopSimulator = LookUp<decltype(&AgsiStopSimulator)>(module, "AgsiStopSimulator");
  const auto command = LookUp<decltype(&AgsiExecuteCommand)>(module, "AgsiExecuteCommand");
  const auto watch = LookUp<decltype(&AgsiSetWatchOnMemory)>(module, "AgsiSetWatchOnMemory");
  if (stopSimulator == nullptr || command == nullptr || watch == nullptr) return 0;
  if (command("MAP 0x50000, 0x50001 write") == 0) return 0;
  return watch(kStopAddress, kStopAddress + 1, OnWrite, kAgsiWriteAccess);
}
