// Runs the stimulus script inside the Qt event loop: one slice per turn of
// the loop while running, real-time sleeps on a timer, the open windows
// updated every 100 ms while the program runs and after every pause or step.
// The same driver serves the headless run and the main window.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script_runner.h"
#include "simulated_time.h"

namespace agsi::host {
class Simulator;
}

namespace agsi::host::program {

class Firmware;

inline constexpr std::chrono::milliseconds kSliceTime{10};
inline constexpr std::chrono::milliseconds kWindowUpdatePeriod{100};

class ScriptDriver : public QObject {
  Q_OBJECT

 public:
  enum class State {
    kPaused,
    kRunning,
    kSleeping,
    kFinished,
    kFailed,
    kCycleLimit,
    kStoppedByPlugin,
    kStoppedByUser,  // a signal (Ctrl+C, SIGTERM) or the real-time limit ended the run
  };

  ScriptDriver(Simulator& simulator, std::string script, std::vector<std::string> arguments,
               std::optional<uint64_t> cycleLimit, QObject* parent = nullptr);
  ~ScriptDriver() override;

  // The chip's clock frequency that the script's time functions use; before
  // Load.
  void SetClockFrequency(uint64_t hz) { clockHz_ = hz; }
  // How the script picks menu entries (see ScriptRunner); before Load.
  void SetMenuSelector(std::function<void(MenuEntry*)> select) { menuSelector_ = std::move(select); }

  // The program on the chip (--firmware), handed to the script runner; a
  // reset of the chip resets it too. Before Load.
  void SetFirmware(Firmware* firmware) { firmware_ = firmware; }
  // The script as text (the script's name stays its path); before Load.
  void SetSourceText(std::string text) { sourceText_ = std::move(text); }

  // Compiles the script; false (state kFailed, Message()) on an error.
  bool Load();

  void Run();
  void Pause();
  // One host call of the script, then paused.
  void Step();
  // The chip's reset: every plug-in gets the reset code and the program
  // starts again from its first line, paused.
  void Reset();
  // Ends the run from outside (a signal, the real-time limit): the program
  // stops where it stands and cannot go on.
  void Stop(const std::string& why);

  State CurrentState() const { return state_; }
  // Running or sleeping: the program goes on by itself.
  bool IsActive() const { return state_ == State::kRunning || state_ == State::kSleeping; }
  // The program cannot go on without a reset.
  bool IsOver() const;
  // What ended the run or why it stands still, one line.
  const std::string& Message() const { return message_; }
  const ScriptRunner& Runner() const { return *runner_; }

 signals:
  void stateChanged();
  // The script called quit(): the host ends the run.
  void quitRequested();

 private:
  void RunSlice();
  void Settle(ScriptRunner::Outcome outcome);
  void SetState(State state, std::string message = {});
  void UpdateWindows();
  bool TakePluginRequests();

  Simulator& simulator_;
  std::string script_;
  std::vector<std::string> arguments_;
  std::optional<uint64_t> cycleLimit_;
  uint64_t clockHz_ = kDefaultClockHz;
  std::function<void(MenuEntry*)> menuSelector_;
  Firmware* firmware_ = nullptr;
  std::string sourceText_;
  std::unique_ptr<ScriptRunner> runner_;
  State state_ = State::kPaused;
  std::string message_;
  QTimer sliceTimer_;
  QTimer sleepTimer_;
  QTimer updateTimer_;
};

}  // namespace agsi::host::program
