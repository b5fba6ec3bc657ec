// ASC0's transmitter in the asynchronous modes.
//
// Registers: S0CON (control), S0BG (baud rate reload, 13 bits), S0TBUF
// (transmit buffer); requests through S0TIC and S0TBIC. S0CON layout:
//   bits 0-2  S0M   mode: 000 synchronous, 001 8 data bits, 011 7 data bits
//                   + parity, 100 9 data bits, 101 8 data bits + wake-up bit,
//                   111 8 data bits + parity (010 and 110 reserved)
//   bit 3     S0STP two stop bits when set
//   bit 4     S0REN receiver enable (the receiver is not modelled)
//   bit 13    S0BRS baud rate generator divides by 3 instead of 2
//   bit 15    S0R   baud rate generator run
//
// One bit lasts 16 x (2 + S0BRS) x (S0BG + 1) CPU cycles: the asynchronous
// baud rate fCPU / (16 x (2 + S0BRS) x (S0BG + 1)), i.e. fCPU / (32 x
// (S0BG + 1)) with S0BRS = 0. A frame is a start bit, the data bits (with
// parity or wake-up bit) and the stop bits.
//
// S0TBUF sits in front of the shift register. A byte written while the
// shift register is idle moves into it at once (S0TBIR: the buffer is free
// again) and its frame starts on that cycle (we choose not to wait for the
// next tick of the 16x sampling clock). S0TIR comes before the frame's last
// bit, when only the last stop bit remains; the character then appears on
// the console (all its data bits are on the line), so a program that stops
// after seeing S0TIR has its last character shown. When the frame ends a
// byte waiting in S0TBUF starts the next frame (S0TBIR again).
//
// Choices where the chip leaves room: a byte written while S0TBUF is still
// full replaces the waiting byte, as on the chip, and the loss is reported;
// S0BG and S0CON written during a frame apply from the next frame; clearing
// S0R abandons a frame not yet complete (reported) and keeps a waiting byte,
// which is sent when S0R is set again.
#pragma once

#include <cstdint>

#include "peripheral_events.h"

namespace agsi::cpu::peripherals {

class Asc0 {
 public:
  Asc0(RequestLog& requests, OutputSink& output);

  bool Owns(std::uint16_t address) const;
  std::uint16_t Read(std::uint16_t address, std::uint64_t cycle);
  void Write(std::uint16_t address, std::uint16_t value, std::uint64_t cycle);
  void Reset(std::uint64_t cycle);

  void CatchUp(std::uint64_t cycle);
  std::uint64_t NextEvent() const;

  // CPU cycles per bit at the programmed rate.
  std::uint64_t BitCycles() const;
  // Bits in one frame of the programmed mode, start and stop bits included.
  unsigned FrameBits() const;
  bool Sending() const { return shifting_; }

  static constexpr std::uint16_t kModeMask = 0x0007;
  static constexpr std::uint16_t kTwoStopBits = 1u << 3;
  static constexpr std::uint16_t kReceiverEnable = 1u << 4;
  static constexpr std::uint16_t kBaudDivideBy3 = 1u << 13;
  static constexpr std::uint16_t kRun = 1u << 15;
  static constexpr std::uint16_t kBaudReloadMask = 0x1FFF;
  static constexpr std::uint64_t kSamplesPerBit = 16;

 private:
  bool ModeModelled() const;
  void StartFrame(std::uint64_t cycle);
  void ApplyControl(std::uint16_t value, std::uint64_t cycle);
  void WriteBuffer(std::uint16_t value, std::uint64_t cycle);

  RequestLog& requests_;
  OutputSink& output_;
  std::uint16_t controlAddress_, baudAddress_, bufferAddress_;
  std::uint16_t controlReset_, baudReset_;

  std::uint16_t control_ = 0;
  std::uint16_t baud_ = 0;
  std::uint16_t buffer_ = 0;     // S0TBUF as last written
  bool bufferFull_ = false;      // a byte waits in S0TBUF
  bool shifting_ = false;        // a frame is on the line
  std::uint16_t shiftData_ = 0;  // the frame's data
  std::uint8_t consoleMask_ = 0xFF;  // the frame's data bits that reach the console
  bool lastBitReached_ = false;  // S0TIR raised and the character shown
  bool unsentReported_ = false;  // a byte lost to a mode not modelled was reported since the mode or S0R changed
  std::uint64_t lastBitCycle_ = 0;
  std::uint64_t endCycle_ = 0;
};

}  // namespace agsi::cpu::peripherals
