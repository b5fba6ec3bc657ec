// Host commands under fuzz: any text handed to AgsiExecuteCommand, the
// service a plug-in calls (looked up by name in our host module, as a
// plug-in binds it). A command is either run (1: exactly one new range,
// within the 24-bit space, first before last, of the kinds it names, which
// program accesses then reach) or refused (0: nothing changed, and a
// message says why). A run command's range, written back as a canonical
// MAP command, gives the same range again.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "simulator.h"

namespace {

using agsi::host::MappedRange;
using agsi::host::Simulator;
using ExecuteCommandFunction = uint32_t (*)(const char*);

// A simulator keeps every range it opened; it is made anew now and then
// so that the list stays short.
constexpr int kInputsPerSimulator = 4096;

std::unique_ptr<Simulator> sim;
int inputsOnThisSimulator = 0;
ExecuteCommandFunction executeCommand = nullptr;
std::string lastMessage;

void Renew() {
  sim.reset();
  sim = std::make_unique<Simulator>();
  sim->SetTraceSink([](agsi::host::TraceKind kind, std::string_view text) {
    if (kind == agsi::host::TraceKind::kMessage) lastMessage = text;
  });
  executeCommand =
      reinterpret_cast<ExecuteCommandFunction>(dlsym(reinterpret_cast<void*>(sim->HostModule()), "AgsiExecuteCommand"));
  FUZZ_CHECK(executeCommand != nullptr, "the host module exports no AgsiExecuteCommand");
  inputsOnThisSimulator = 0;
}

bool SameRange(const MappedRange& a, const MappedRange& b) {
  return a.first == b.first && a.last == b.last && a.read == b.read && a.write == b.write;
}

std::string Canonical(const MappedRange& range) {
  char text[64];
  std::snprintf(text, sizeof text, "MAP 0x%X, 0x%X %s", range.first, range.last,
                range.read && range.write ? "read|write" : range.read ? "read" : "write");
  return text;
}

void CheckRunCommand(const std::string& command) {
  const MappedRange range = sim->MappedRanges().back();
  FUZZ_CHECK(range.first <= range.last && range.last < agsi::host::kMemorySize,
             "\"%s\" opened 0x%X-0x%X", command.c_str(), range.first, range.last);
  FUZZ_CHECK(range.read || range.write, "\"%s\" opened a range for neither kind", command.c_str());
  // The range admits the program's accesses of its kinds at both ends.
  try {
    if (range.write) sim->Write8(range.first, 0x5A);
    if (range.write) sim->Write8(range.last, 0xA5);
    if (range.read) sim->Read8(range.first);
    if (range.read) sim->Read8(range.last);
  } catch (const agsi::host::AccessViolation& e) {
    FUZZ_CHECK(false, "\"%s\" was run, yet %s", command.c_str(), e.what());
  }
  const std::string canonical = Canonical(range);
  FUZZ_CHECK(executeCommand(canonical.c_str()) == 1, "canonical \"%s\" of \"%s\" refused", canonical.c_str(),
             command.c_str());
  FUZZ_CHECK(SameRange(sim->MappedRanges().back(), range), "\"%s\" gave another range than \"%s\"",
             canonical.c_str(), command.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Renew();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (++inputsOnThisSimulator > kInputsPerSimulator) Renew();
  // A plug-in passes a C string: the command ends at the first zero byte.
  const std::string command(reinterpret_cast<const char*>(data), size);
  const std::string text = command.substr(0, command.find('\0'));
  const std::size_t before = sim->MappedRanges().size();
  lastMessage.clear();

  const uint32_t result = executeCommand(text.c_str());
  FUZZ_CHECK(result == 0 || result == 1, "AgsiExecuteCommand returned %u", result);
  if (result == 0) {
    FUZZ_CHECK(sim->MappedRanges().size() == before, "refused \"%s\" changed the map", text.c_str());
    FUZZ_CHECK(!lastMessage.empty(), "\"%s\" refused without a message", text.c_str());
    return 0;
  }
  FUZZ_CHECK(sim->MappedRanges().size() == before + 1, "\"%s\" opened %zu ranges", text.c_str(),
             sim->MappedRanges().size() - before);
  CheckRunCommand(text);
  return 0;
}
