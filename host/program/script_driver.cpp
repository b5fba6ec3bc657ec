#include "script_driver.h"

#include "firmware_run.h"
#include "simulator.h"

namespace agsi::host::program {

ScriptDriver::ScriptDriver(Simulator& simulator, std::string script, std::vector<std::string> arguments,
                           std::optional<uint64_t> cycleLimit, QObject* parent)
    : QObject(parent),
      simulator_(simulator),
      script_(std::move(script)),
      arguments_(std::move(arguments)),
      cycleLimit_(cycleLimit) {
  // A zero-interval single shot runs the next slice once the event loop has
  // handled what came in meanwhile: the windows stay live.
  sliceTimer_.setSingleShot(true);
  sliceTimer_.setInterval(0);
  connect(&sliceTimer_, &QTimer::timeout, this, &ScriptDriver::RunSlice);
  sleepTimer_.setSingleShot(true);
  connect(&sleepTimer_, &QTimer::timeout, this, [this] {
    if (state_ == State::kSleeping) {
      state_ = State::kRunning;
      RunSlice();
    }
  });
  updateTimer_.setInterval(kWindowUpdatePeriod);
  connect(&updateTimer_, &QTimer::timeout, this, &ScriptDriver::UpdateWindows);
}

ScriptDriver::~ScriptDriver() = default;

bool ScriptDriver::Load() {
  runner_ = std::make_unique<ScriptRunner>(simulator_, script_, arguments_);
  runner_->SetCycleLimit(cycleLimit_);
  runner_->SetClockFrequency(clockHz_);
  if (menuSelector_) runner_->SetMenuSelector(menuSelector_);
  runner_->SetFirmware(firmware_);
  if (!sourceText_.empty()) runner_->SetSourceText(sourceText_);
  if (!runner_->Load()) {
    SetState(State::kFailed, runner_->Error());
    return false;
  }
  SetState(State::kPaused, "ready");
  return true;
}

bool ScriptDriver::IsOver() const {
  return state_ == State::kFinished || state_ == State::kFailed || state_ == State::kCycleLimit ||
         state_ == State::kStoppedByUser;
}

void ScriptDriver::Run() {
  if (IsOver() || IsActive() || runner_ == nullptr) return;
  SetState(State::kRunning, "running");
  // Pacing starts afresh: the time spent paused is not made up for.
  if (firmware_ != nullptr) firmware_->Pacing().Restart(simulator_.Clock());
  updateTimer_.start();
  sliceTimer_.start();
}

void ScriptDriver::Pause() {
  if (!IsActive()) return;
  sliceTimer_.stop();
  sleepTimer_.stop();
  updateTimer_.stop();
  SetState(State::kPaused, "paused");
  UpdateWindows();
}

void ScriptDriver::Step() {
  if (IsOver() || IsActive() || runner_ == nullptr) return;
  const ScriptRunner::Outcome outcome = runner_->Step(kSliceTime);
  if (outcome == ScriptRunner::Outcome::kPaused || outcome == ScriptRunner::Outcome::kSleeping) {
    if (!TakePluginRequests()) {
      const std::string location = runner_->Location();
      SetState(State::kPaused, location.empty() ? "stepped" : "stepped at " + location);
    }
  } else {
    Settle(outcome);
  }
  UpdateWindows();
}

void ScriptDriver::Reset() {
  sliceTimer_.stop();
  sleepTimer_.stop();
  updateTimer_.stop();
  try {
    // The chip's cycle counter starts again at 0, as the program does;
    // the plug-ins' armed timers keep the cycles they still have to run.
    // The registers take their reset values before the plug-ins reset, so
    // that a plug-in reading them at its reset sees the chip as reset.
    simulator_.RestartClock();
    simulator_.ResetChipRegisters();
    simulator_.ResetAll();
    if (firmware_ != nullptr) firmware_->Reset();
  } catch (const std::exception& e) {
    SetState(State::kFailed, e.what());
    return;
  }
  Load();
  UpdateWindows();
}

void ScriptDriver::Stop(const std::string& why) {
  if (IsOver()) return;
  sliceTimer_.stop();
  sleepTimer_.stop();
  updateTimer_.stop();
  SetState(State::kStoppedByUser, why);
  UpdateWindows();
}

void ScriptDriver::RunSlice() {
  if (state_ != State::kRunning) return;
  Settle(runner_->Run(kSliceTime));
}

void ScriptDriver::Settle(ScriptRunner::Outcome outcome) {
  using Outcome = ScriptRunner::Outcome;
  if (outcome == Outcome::kFailed) {
    updateTimer_.stop();
    SetState(State::kFailed, runner_->Error());
    UpdateWindows();
    return;
  }
  if (TakePluginRequests()) return;
  switch (outcome) {
    case Outcome::kPaused:
      if (firmware_ != nullptr && state_ == State::kRunning) {
        // A breakpoint met with a person at the debugger pauses the run.
        if (const std::optional<cpu::Stop> stop = firmware_->TakePauseRequest()) {
          Pause();
          SetState(State::kPaused, firmware_->DescribeStop(*stop));
          return;
        }
      }
      if (state_ == State::kRunning) sliceTimer_.start();
      return;
    case Outcome::kSleeping:
      if (state_ == State::kRunning) {
        SetState(State::kSleeping, "sleeping");
        sleepTimer_.start(runner_->SleepDuration());
      } else {
        SetState(State::kPaused, "stepped");
      }
      return;
    case Outcome::kFinished:
      updateTimer_.stop();
      SetState(State::kFinished, "script finished");
      break;
    case Outcome::kQuit:
      updateTimer_.stop();
      if (const std::optional<int> status = runner_->ExitStatus()) {
        SetState(State::kFinished, "script ended by os.exit(" + std::to_string(*status) + ")");
      } else {
        SetState(State::kFinished, "script quit");
      }
      UpdateWindows();
      emit quitRequested();
      return;
    case Outcome::kCycleLimit:
      updateTimer_.stop();
      SetState(State::kCycleLimit, "stopped at the cycle limit of " + std::to_string(cycleLimit_.value_or(0)) + " cycles");
      break;
    case Outcome::kFailed:
      break;
  }
  UpdateWindows();
}

// A plug-in may ask the host to stop, reset or update; true when the run
// changed its state for it.
bool ScriptDriver::TakePluginRequests() {
  if (simulator_.TakeUpdateRequest()) UpdateWindows();
  if (simulator_.TakeResetRequest()) {
    const bool wasActive = IsActive();
    Reset();
    if (wasActive) Run();
    return true;
  }
  if (simulator_.TakeStopRequest()) {
    sliceTimer_.stop();
    sleepTimer_.stop();
    updateTimer_.stop();
    SetState(State::kStoppedByPlugin, "stopped by a plug-in");
    UpdateWindows();
    return true;
  }
  return false;
}

void ScriptDriver::UpdateWindows() { simulator_.UpdateWindows(); }

void ScriptDriver::SetState(State state, std::string message) {
  state_ = state;
  message_ = std::move(message);
  emit stateChanged();
}

}  // namespace agsi::host::program
