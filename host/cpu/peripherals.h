// The chip's modelled peripherals, each a plain struct of its state that
// the core's State holds; their behaviour is in gpt1.cpp, asc0.cpp and
// watchdog.cpp. Time is the host clock (CPU cycles): a peripheral works
// out its counters from the cycles gone by whenever the program reads or
// writes one of its registers or its next event comes due; nothing is
// counted per instruction.
#pragma once

#include <array>
#include <cstdint>

namespace agsi::cpu {

// The registers of the modelled peripherals.
inline constexpr std::uint32_t kAddrT2 = 0xFE40, kAddrT3 = 0xFE42, kAddrT4 = 0xFE44;
inline constexpr std::uint32_t kAddrT2con = 0xFF40, kAddrT3con = 0xFF42, kAddrT4con = 0xFF44;
inline constexpr std::uint32_t kAddrT2ic = 0xFF60, kAddrT3ic = 0xFF62, kAddrT4ic = 0xFF64;
inline constexpr std::uint32_t kAddrS0tbuf = 0xFEB0, kAddrS0bg = 0xFEB4, kAddrS0con = 0xFFB0;
inline constexpr std::uint32_t kAddrS0tic = 0xFF6C, kAddrS0tbic = 0xF19C;
inline constexpr std::uint32_t kAddrWdt = 0xFEAE, kAddrWdtcon = 0xFFAE;
inline constexpr std::uint32_t kPeripheralRegisters[] = {kAddrT2,    kAddrT3,  kAddrT4,   kAddrT2con, kAddrT3con,
                                                         kAddrT4con, kAddrS0tbuf, kAddrS0bg, kAddrS0con, kAddrWdt,
                                                         kAddrWdtcon};

// GPT1: T2, T3 (the core timer) and T4 in timer mode, counting up or down
// at fCPU / (8 x 2^TxI); T2 and T4 in reload mode reload T3 when its
// output toggle latch T3OTL changes (T3 over- or underflow). Counter,
// gated, capture and incremental interface modes are not modelled (such a
// timer stands still).
struct Gpt1State {
  struct Timer {
    std::uint16_t value = 0;
    std::uint16_t control = 0;  // TxCON
    // The clock of the last tick boundary `value` stands at; signed, since
    // after the host restarts its clock it may lie before cycle 0.
    std::int64_t since = 0;
  };
  std::array<Timer, 3> timers{};  // T2, T3, T4
  std::uint64_t nextEvent = UINT64_MAX;
};

// ASC0's transmitter: S0TBUF into the shift register, one character time
// per byte at the programmed baud rate; S0TBIR when the buffer is free
// again, S0TIR when the byte has gone out.
struct Asc0State {
  bool shifting = false;
  bool bufferFull = false;
  std::uint8_t buffer = 0;
  std::uint64_t shiftEnd = UINT64_MAX;
};

}  // namespace agsi::cpu
