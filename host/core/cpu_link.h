// What the host core knows of a processor that runs the program: enough for
// the plug-in services that ask about it (program counter, interrupt and
// sleep state) and for a plug-in's own interrupt source. Without a processor
// (a stimulus script is the program) those services answer 0.
#pragma once

#include <cstdint>

namespace agsi::host {

class CpuLink {
 public:
  virtual ~CpuLink() = default;
  virtual uint32_t ProgramCounter() const = 0;  // 24-bit code address
  virtual bool InInterrupt() const = 0;
  virtual bool Sleeping() const = 0;
  // A plug-in's interrupt source: its vector and its xxIC register. False
  // when the processor refuses it (bad vector, unknown register).
  virtual bool DeclareInterrupt(uint32_t vectorAddress, uint32_t controlRegister, const char* name) = 0;
};

}  // namespace agsi::host
