// GPT1: the timers T2, T3 and T4 (see peripherals.h for what is modelled).
//
// TxCON: TxI bits 2-0 (prescaler 8 x 2^TxI in timer mode; in reload mode
// the trigger: 1x1/11x = T3OTL's rising/falling edge, 111 = any), TxM bits
// 5-3 (000 timer, 100 reload), TxR bit 6 (run), TxUD bit 7 (count down);
// T3CON bit 10 is T3OTL, toggled at every over- or underflow of T3.
// An over- or underflow sets the timer's request flag in TxIC.
#include "cpu_state.h"

namespace agsi::cpu {
namespace {

constexpr std::uint16_t kRun = 1u << 6;
constexpr std::uint16_t kDown = 1u << 7;
constexpr std::uint16_t kT3otl = 1u << 10;
constexpr std::uint16_t kModeTimer = 0, kModeReload = 4;
constexpr std::uint32_t kRequestAddress[] = {kAddrT2ic, kAddrT3ic, kAddrT4ic};
constexpr std::uint32_t kValueAddress[] = {kAddrT2, kAddrT3, kAddrT4};
constexpr int kT3 = 1;

unsigned Mode(std::uint16_t control) { return (control >> 3) & 7u; }
std::int64_t Prescale(std::uint16_t control) { return std::int64_t{8} << (control & 7u); }
bool Counting(const Gpt1State::Timer& t) { return (t.control & kRun) != 0 && Mode(t.control) == kModeTimer; }
// Ticks from `value` to the next over- or underflow.
std::int64_t Distance(const Gpt1State::Timer& t) {
  return (t.control & kDown) != 0 ? std::int64_t{t.value} + 1 : 0x10000 - std::int64_t{t.value};
}

}  // namespace

void Cpu::State::RaiseRequest(std::uint32_t controlAddress) {
  WriteControl(controlAddress, static_cast<std::uint16_t>(ReadControl(controlAddress) | kIcRequest));
  recheck = true;
}

void Cpu::State::SyncGpt1() {
  const std::int64_t now = Now();
  for (int i = 0; i < 3; ++i) {
    Gpt1State::Timer& t = gpt1.timers[i];
    if (!Counting(t)) {
      t.since = now;
      continue;
    }
    const std::int64_t prescale = Prescale(t.control);
    std::int64_t ticks = (now - t.since) / prescale;
    t.since += ticks * prescale;
    while (ticks > 0) {
      const std::int64_t distance = Distance(t);
      const bool down = (t.control & kDown) != 0;
      if (ticks < distance) {
        t.value = static_cast<std::uint16_t>(down ? t.value - ticks : t.value + ticks);
        break;
      }
      ticks -= distance;
      t.value = down ? 0xFFFF : 0x0000;
      RaiseRequest(kRequestAddress[i]);
      if (i != kT3) continue;
      // T3's over/underflow toggles T3OTL; an auxiliary timer in reload
      // mode whose trigger is that edge reloads T3 and requests its own
      // interrupt.
      const bool rising = (t.control & kT3otl) == 0;
      t.control ^= kT3otl;
      for (int aux : {0, 2}) {
        const Gpt1State::Timer& a = gpt1.timers[aux];
        const unsigned trigger = a.control & 7u;
        const bool edge = trigger == 7 || (trigger == 5 && rising) || (trigger == 6 && !rising);
        if (Mode(a.control) == kModeReload && edge) {
          t.value = a.value;
          RaiseRequest(kRequestAddress[aux]);
        }
      }
      if (Distance(t) > 0x10000) break;  // cannot happen; keeps the loop finite
    }
  }
  for (int i = 0; i < 3; ++i) Poke16(kValueAddress[i], gpt1.timers[i].value);
  Poke16(kAddrT3con, gpt1.timers[kT3].control);
}

void Cpu::State::ScheduleGpt1() {
  gpt1.nextEvent = UINT64_MAX;
  for (const Gpt1State::Timer& t : gpt1.timers) {
    if (!Counting(t)) continue;
    const std::int64_t event = std::max<std::int64_t>(0, t.since + Distance(t) * Prescale(t.control));
    gpt1.nextEvent = std::min(gpt1.nextEvent, static_cast<std::uint64_t>(event));
  }
}

}  // namespace agsi::cpu
