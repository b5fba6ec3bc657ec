// The memory map's page table and the timer queue against the plain rules
// they replace: an access is allowed when some range of its kind holds the
// address, and runs every watch of its kind on the address in the order the
// watches were set; timers expire by deadline, ties in arming order. Random
// layouts and schedules (fixed seeds) compare the two, byte by byte and
// expiry by expiry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "agsi.h"
#include "simulator.h"

namespace agsi::host {
namespace {

constexpr int kCallbacks = 48;
std::vector<int> ran;  // callbacks run, by number

template <int N>
void Record() {
  ran.push_back(N);
}
template <std::size_t... N>
constexpr std::array<AgsiCallback, sizeof...(N)> MakeRecorders(std::index_sequence<N...>) {
  return {Record<static_cast<int>(N)>...};
}
constexpr std::array<AgsiCallback, kCallbacks> kRecorders = MakeRecorders(std::make_index_sequence<kCallbacks>());

uint32_t Below(std::mt19937& random, uint32_t bound) { return static_cast<uint32_t>(random() % bound); }

struct Span {
  uint32_t first;
  uint32_t last;
  uint32_t kind;  // read/write of a watch; for a range: bit 0 read, bit 1 write
};

// Spans around a few page boundaries, single bytes, and now and then a
// large one, so that whole pages, partial pages and overlaps all occur.
Span RandomSpan(std::mt19937& random) {
  const uint32_t base = 0x12300 + 0x100 * (Below(random, 4));
  const uint32_t first = base - 8 + Below(random, 24);
  uint32_t length = Below(random, 3) == 0 ? 1 : Below(random, 40);
  if (Below(random, 10) == 0) length = 0x300 + Below(random, 0x400);
  return {first, first + length, static_cast<uint32_t>(Below(random, 2))};
}

class MemoryMapRules : public ::testing::TestWithParam<unsigned> {};

TEST_P(MemoryMapRules, EveryByteAllowsAndRunsWhatTheRangesAndWatchesSay) {
  std::mt19937 random(GetParam());
  Simulator simulator;
  std::vector<Span> ranges;
  std::vector<Span> watches;
  // Ranges and watches are added between accesses, so that the table is
  // rebuilt many times over.
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 3; ++i) {
      Span range = RandomSpan(random);
      range.kind = 1 + Below(random, 3);
      const std::string kinds = std::string(range.kind & 1 ? "read " : "") + (range.kind & 2 ? "write" : "");
      ASSERT_EQ(simulator.ExecuteCommand("MAP " + std::to_string(range.first) + ", " + std::to_string(range.last) +
                                         " " + kinds),
                1u);
      ranges.push_back(range);
    }
    for (int i = 0; i < 7 && watches.size() < kRecorders.size(); ++i) {
      const Span watch = RandomSpan(random);
      ASSERT_EQ(simulator.SetWatchOnMemory(watch.first, watch.last, kRecorders[watches.size()], watch.kind), 1u);
      watches.push_back(watch);
    }
    for (uint32_t address = 0x122F0; address < 0x12B00; ++address) {
      for (const uint32_t kind : {uint32_t{kAgsiReadAccess}, uint32_t{kAgsiWriteAccess}}) {
        const bool write = kind == kAgsiWriteAccess;
        const bool allowed = std::any_of(ranges.begin(), ranges.end(), [&](const Span& r) {
          return address >= r.first && address <= r.last && (r.kind & (write ? 2 : 1)) != 0;
        });
        std::vector<int> expected;
        for (std::size_t w = 0; w < watches.size(); ++w) {
          if (watches[w].kind == kind && address >= watches[w].first && address <= watches[w].last) {
            expected.push_back(static_cast<int>(w));
          }
        }
        ran.clear();
        bool refused = false;
        try {
          if (write) {
            simulator.Write8(address, 0x5A);
          } else {
            simulator.Read8(address);
          }
        } catch (const AccessViolation&) {
          refused = true;
        }
        ASSERT_EQ(refused, !allowed) << (write ? "write " : "read ") << std::hex << address << " round " << round;
        ASSERT_EQ(ran, allowed ? expected : std::vector<int>{}) << std::hex << address << " round " << round;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, MemoryMapRules, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

// A watch that sets watches during an access: one set on the same byte runs
// in that very access, after the watches set before it, as it always has.
Simulator* host = nullptr;
void SetsMoreWatches() {
  ran.push_back(100);
  host->SetWatchOnMemory(0x400, 0x400, kRecorders[1], kAgsiReadAccess);
  host->SetWatchOnMemory(0x3F0, 0x4FF, kRecorders[2], kAgsiWriteAccess);  // other kind: not in this read
  host->ExecuteCommand("MAP 0x500, 0x5FF read");
}

TEST(MemoryMapChanges, AWatchSetDuringAnAccessRunsInItAndAMapTakesEffectAtOnce) {
  Simulator simulator;
  host = &simulator;
  simulator.ExecuteCommand("MAP 0x400, 0x4FF read write");
  simulator.SetWatchOnMemory(0x400, 0x400, SetsMoreWatches, kAgsiReadAccess);
  simulator.SetWatchOnMemory(0x400, 0x401, kRecorders[0], kAgsiReadAccess);
  ran.clear();
  simulator.Read8(0x400);
  EXPECT_EQ(ran, (std::vector<int>{100, 0, 1}));
  EXPECT_NO_THROW(simulator.Read8(0x5FF));
  ran.clear();
  simulator.Write8(0x401, 1);
  EXPECT_EQ(ran, (std::vector<int>{2}));
}

// A watch that declares registers while a register's watch list runs: the
// register table moves, and the rest of the list must still run.
uintptr_t watchedVtr = 0;
void DeclaresRegisters() {
  ran.push_back(200);
  for (int i = 0; i < 64; ++i) {
    host->DefineVtr(("V" + std::to_string(i)).c_str(), kAgsiByteVtr, 0);
    host->DefineSfr(("S" + std::to_string(i)).c_str(), 0xF000 + 2 * static_cast<uint32_t>(i), kAgsiSfrType);
  }
}

TEST(RegisterChanges, WatchListsRunOnWhileWatchesDeclareRegisters) {
  Simulator simulator;
  host = &simulator;
  watchedVtr = simulator.DefineVtr("WATCHED", kAgsiWordVtr, 0);
  simulator.SetWatchOnVtr(watchedVtr, DeclaresRegisters, kAgsiWriteAccess);
  simulator.SetWatchOnVtr(watchedVtr, kRecorders[3], kAgsiWriteAccess);
  simulator.SetWatchOnSfr(kP8, DeclaresRegisters, kAgsiWriteAccess);
  simulator.SetWatchOnSfr(kP8, kRecorders[4], kAgsiWriteAccess);
  ran.clear();
  simulator.EditVtr(watchedVtr, 7);
  simulator.WriteSfr(kP8, 1);
  EXPECT_EQ(ran, (std::vector<int>{200, 3, 200, 4}));
  EXPECT_EQ(simulator.FindSfr("S63"), 0xF000u + 126);
}

// ---- timers ---------------------------------------------------------------

std::vector<std::pair<int, uint64_t>> expiries;  // timer number, clock
Simulator* clockOwner = nullptr;
template <int N>
void Expire() {
  expiries.emplace_back(N, clockOwner->Clock());
}
template <std::size_t... N>
constexpr std::array<AgsiCallback, sizeof...(N)> MakeExpiries(std::index_sequence<N...>) {
  return {Expire<static_cast<int>(N)>...};
}
constexpr int kTimers = 40;
constexpr std::array<AgsiCallback, kTimers> kExpiries = MakeExpiries(std::make_index_sequence<kTimers>());

class TimerQueueRules : public ::testing::TestWithParam<unsigned> {};

TEST_P(TimerQueueRules, TimersExpireByDeadlineThenArmingOrder) {
  std::mt19937 random(GetParam());
  Simulator simulator;
  clockOwner = &simulator;
  expiries.clear();
  std::vector<uintptr_t> handles;
  for (const AgsiCallback callback : kExpiries) handles.push_back(simulator.CreateTimer(callback));

  // The plain rule: each armed timer's deadline and arming number.
  struct Armed {
    bool armed = false;
    uint64_t deadline = 0;
    uint64_t arming = 0;
  };
  std::vector<Armed> model(kTimers);
  std::vector<std::pair<int, uint64_t>> expected;
  uint64_t arming = 0;
  for (int step = 0; step < 3000; ++step) {
    const int timer = static_cast<int>(Below(random, kTimers));
    switch (Below(random, 4)) {
      case 0:
      case 1: {
        // Few distinct deadlines, so that ties are common.
        const uint32_t cycles = Below(random, 5) == 0 ? 1000 + Below(random, 1000) : Below(random, 8);
        simulator.SetTimer(handles[timer], cycles);
        model[timer] = {true, simulator.Clock() + cycles, ++arming};
        break;
      }
      case 2:
        simulator.SetTimer(handles[timer], kAgsiStopTimer);
        model[timer].armed = false;
        break;
      default: {
        const uint64_t target = simulator.Clock() + Below(random, 6);
        while (true) {
          int due = -1;
          for (int t = 0; t < kTimers; ++t) {
            if (!model[t].armed || model[t].deadline > target) continue;
            if (due < 0 || std::pair(model[t].deadline, model[t].arming) <
                               std::pair(model[due].deadline, model[due].arming)) {
              due = t;
            }
          }
          if (due < 0) break;
          model[due].armed = false;
          expected.emplace_back(due, model[due].deadline);
        }
        simulator.Advance(target - simulator.Clock());
        ASSERT_EQ(expiries, expected) << "step " << step;
      }
    }
    uint64_t next = UINT64_MAX;
    for (const Armed& a : model) {
      if (a.armed) next = std::min(next, a.deadline);
    }
    ASSERT_EQ(simulator.NextDeadline().value_or(UINT64_MAX), next) << "step " << step;
  }
  EXPECT_GT(expected.size(), 300u) << "the schedule exercised the queue";
}

INSTANTIATE_TEST_SUITE_P(Seeds, TimerQueueRules, ::testing::Values(11u, 12u, 13u, 14u));

}  // namespace
}  // namespace agsi::host
