#include "reused_host.h"

#include <cstdint>
#include <utility>


namespace agsi::fuzz {

namespace {

// Far below where the clock would wrap, even after the longest input.
constexpr uint64_t kRenewalClock = uint64_t{1} << 56;
// The plug-ins' timers are one-shot: each expiry stops its timer. A chain
// longer than this means a timer that re-arms itself; the simulator is then
// made anew.
constexpr int kMostExpiries = 256;

}  // namespace

ReusedHost::ReusedHost(std::vector<std::string> plugins, std::string hostModule,
                       std::function<void(agsi::host::Simulator&)> setUp, std::function<void()> flushWindows)
    : plugins_(std::move(plugins)),
      hostModule_(std::move(hostModule)),
      setUp_(std::move(setUp)),
      flushWindows_(std::move(flushWindows)) {
  Renew();
}

void ReusedHost::CloseWindows() {
  if (sim_) sim_->CloseWindows();
  if (flushWindows_) flushWindows_();
}

void ReusedHost::Renew() {
  CloseWindows();
  sim_.reset();  // the old one hands the active role back first
  sim_ = std::make_unique<agsi::host::Simulator>();
  if (!hostModule_.empty()) sim_->UseHostModule(hostModule_);
  for (const std::string& path : plugins_) sim_->Load(path);
  if (setUp_) setUp_(*sim_);
  sfrAddresses_.clear();
  for (const agsi::host::ChipRegister& sfr : sim_->Sfrs()) sfrAddresses_.push_back(sfr.address);
}

bool ReusedHost::ExpirePendingTimers() {
  for (int expiries = 0; expiries < kMostExpiries; ++expiries) {
    const std::optional<uint64_t> deadline = sim_->NextDeadline();
    if (!deadline) return true;
    sim_->Advance(*deadline - sim_->Clock());
  }
  return false;
}

void ReusedHost::Release() {
  CloseWindows();
  sim_.reset();
}

agsi::host::Simulator& ReusedHost::Fresh() {
  if (!sim_) Renew();
  CloseWindows();
  if (sim_->Clock() > kRenewalClock || !ExpirePendingTimers() || sim_->Sfrs().size() != sfrAddresses_.size()) {
    Renew();
  }
  // The chip's reset, as the host's Reset does it: its registers back to 0
  // without running the plug-ins' watches (each would run a scan), then the
  // plug-ins' own reset.
  sim_->ResetChipRegisters();
  sim_->ResetAll();
  sim_->TakeStopRequest();
  sim_->TakeResetRequest();
  sim_->TakeUpdateRequest();
  return *sim_;
}

}  // namespace agsi::fuzz
