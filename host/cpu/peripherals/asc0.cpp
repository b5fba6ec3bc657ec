#include "asc0.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace agsi::cpu::peripherals {
namespace {

enum Mode : std::uint8_t {
  kSynchronous = 0b000,
  kEightData = 0b001,
  kSevenDataParity = 0b011,
  kNineData = 0b100,
  kEightDataWakeUp = 0b101,
  kEightDataParity = 0b111,
};

}  // namespace

Asc0::Asc0(RequestLog& requests, OutputSink& output)
    : requests_(requests),
      output_(output),
      controlAddress_(RegisterAddress("S0CON")),
      baudAddress_(RegisterAddress("S0BG")),
      bufferAddress_(RegisterAddress("S0TBUF")),
      controlReset_(RegisterResetValue("S0CON")),
      baudReset_(RegisterResetValue("S0BG")) {
  Reset(0);
}

void Asc0::Reset(std::uint64_t) {
  control_ = controlReset_;
  baud_ = baudReset_;
  buffer_ = 0;
  bufferFull_ = false;
  shifting_ = false;
  lastBitReached_ = false;
  unsentReported_ = false;
}

bool Asc0::Owns(std::uint16_t address) const {
  return address == controlAddress_ || address == baudAddress_ || address == bufferAddress_;
}

std::uint64_t Asc0::BitCycles() const {
  const std::uint64_t divider = (control_ & kBaudDivideBy3) != 0 ? 3 : 2;
  return kSamplesPerBit * divider * (static_cast<std::uint64_t>(baud_ & kBaudReloadMask) + 1);
}

unsigned Asc0::FrameBits() const {
  const unsigned mode = control_ & kModeMask;
  const unsigned dataBits = (mode == kNineData || mode == kEightDataWakeUp || mode == kEightDataParity) ? 9 : 8;
  const unsigned stopBits = (control_ & kTwoStopBits) != 0 ? 2 : 1;
  return 1 + dataBits + stopBits;
}

bool Asc0::ModeModelled() const {
  switch (control_ & kModeMask) {
    case kEightData:
    case kSevenDataParity:
    case kNineData:
    case kEightDataWakeUp:
    case kEightDataParity: return true;
    default: return false;
  }
}

void Asc0::StartFrame(std::uint64_t cycle) {
  shifting_ = true;
  bufferFull_ = false;
  shiftData_ = buffer_;
  consoleMask_ = (control_ & kModeMask) == kSevenDataParity ? 0x7F : 0xFF;
  lastBitReached_ = false;
  const std::uint64_t bit = BitCycles();
  const std::uint64_t bits = FrameBits();
  lastBitCycle_ = cycle + (bits - 1) * bit;
  endCycle_ = cycle + bits * bit;
  requests_.Raise(RequestSource::kS0TransmitBuffer, cycle);
}

std::uint64_t Asc0::NextEvent() const {
  if (!shifting_) return kNever;
  if (!lastBitReached_) return lastBitCycle_;
  // The end of a frame matters only when a waiting byte starts the next.
  return bufferFull_ ? endCycle_ : kNever;
}

void Asc0::CatchUp(std::uint64_t cycle) {
  while (shifting_) {
    if (!lastBitReached_) {
      if (lastBitCycle_ > cycle) return;
      lastBitReached_ = true;
      output_.ConsoleByte(static_cast<std::uint8_t>(shiftData_ & consoleMask_), lastBitCycle_);
      requests_.Raise(RequestSource::kS0Transmit, lastBitCycle_);
      continue;
    }
    if (endCycle_ > cycle) return;
    shifting_ = false;
    if (bufferFull_ && (control_ & kRun) != 0 && ModeModelled()) StartFrame(endCycle_);
  }
}

std::uint16_t Asc0::Read(std::uint16_t address, std::uint64_t cycle) {
  CatchUp(cycle);
  if (address == controlAddress_) return control_;
  if (address == baudAddress_) return baud_;
  return buffer_;
}

void Asc0::Write(std::uint16_t address, std::uint16_t value, std::uint64_t cycle) {
  CatchUp(cycle);
  if (address == controlAddress_) {
    ApplyControl(value, cycle);
  } else if (address == baudAddress_) {
    baud_ = value & kBaudReloadMask;
  } else if (address == bufferAddress_) {
    WriteBuffer(value, cycle);
  }
}

void Asc0::ApplyControl(std::uint16_t value, std::uint64_t cycle) {
  const std::uint16_t before = control_;
  control_ = value;
  if (((before ^ value) & (kModeMask | kRun)) != 0) unsentReported_ = false;
  std::array<char, 160> text{};
  if ((value & kReceiverEnable) != 0 && (before & kReceiverEnable) == 0) {
    output_.Report("ASC0 receiver enabled: the receiver is not modelled, nothing will be received", cycle);
  }
  const bool wasUnmodelled = (before & kRun) != 0 && ((before ^ value) & kModeMask) == 0;
  if ((value & kRun) != 0 && !ModeModelled() && !wasUnmodelled) {
    std::snprintf(text.data(), text.size(),
                  "ASC0 S0CON = %04Xh: only the asynchronous modes are modelled; nothing is sent",
                  static_cast<unsigned>(value));
    output_.Report(text.data(), cycle);
  }
  if ((value & kRun) == 0 && shifting_) {
    if (!lastBitReached_) {
      std::snprintf(text.data(), text.size(),
                    "ASC0 switched off (S0R = 0) while sending %02Xh: the character was abandoned",
                    static_cast<unsigned>(shiftData_ & 0xFF));
      output_.Report(text.data(), cycle);
    }
    shifting_ = false;
  }
  if ((value & kRun) != 0 && !shifting_ && bufferFull_ && ModeModelled()) StartFrame(cycle);
}

void Asc0::WriteBuffer(std::uint16_t value, std::uint64_t cycle) {
  std::array<char, 160> text{};
  if ((control_ & kRun) != 0 && !ModeModelled()) {
    // Said for the first byte after each S0CON write: the bytes after it
    // go the same way.
    if (!unsentReported_) {
      std::snprintf(text.data(), text.size(),
                    "ASC0 S0TBUF = %02Xh not sent (nor those after it): S0CON = %04Xh selects a mode that is not modelled",
                    static_cast<unsigned>(value & 0xFF), static_cast<unsigned>(control_));
      output_.Report(text.data(), cycle);
      unsentReported_ = true;
    }
    buffer_ = value;
    return;
  }
  if (bufferFull_) {
    std::snprintf(text.data(), text.size(),
                  "ASC0 S0TBUF written while still full: %02Xh replaces %02Xh, which is lost (wait for S0TBIR)",
                  static_cast<unsigned>(value & 0xFF), static_cast<unsigned>(buffer_ & 0xFF));
    output_.Report(text.data(), cycle);
  }
  buffer_ = value;
  bufferFull_ = true;
  if ((control_ & kRun) != 0 && !shifting_) StartFrame(cycle);
}

}  // namespace agsi::cpu::peripherals
