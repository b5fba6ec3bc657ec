// The stimulus script: a Lua 5.4 chunk that plays the program running on
// the simulated chip. It runs as a coroutine in slices, so that the host's
// windows stay live while a script loops forever like a firmware main loop.
//
// Each bus or chip-register access of the script costs kBusAccessCycles
// processor cycles, so a program that busy-polls a status register sees the
// plug-ins' cycle timers expire.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct MenuEntry;

namespace agsi::host {
class Simulator;
}

namespace agsi::host::program {

// Processor cycles that one access of the script (mem.*, sfr.*) takes; a
// 16-bit access is one access of the 16-bit bus.
inline constexpr uint64_t kBusAccessCycles = 2;

// The script path that stands for standard input.
inline constexpr char kStandardInputScript[] = "-";

class Firmware;

class ScriptRunner {
 public:
  enum class Outcome {
    kPaused,      // the slice (or the step) is over; run again to go on
    kSleeping,    // sleep(ms): run again after SleepDuration() of real time
    kFinished,    // the script's main body returned
    kQuit,        // quit(): the script ends the whole run
    kFailed,      // Error() says where and why
    kCycleLimit,  // the clock reached the cycle limit
  };

  ScriptRunner(Simulator& simulator, std::string path, std::vector<std::string> arguments);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Reads and compiles the script; false with Error() when the file is
  // missing or has a syntax error.
  bool Load();
  void SetCycleLimit(std::optional<uint64_t> cycles);
  // How the script's menu() and open() pick a menu entry: by default
  // straight through the simulator; with a main window through its menu.
  void SetMenuSelector(std::function<void(MenuEntry*)> select);
  // The chip's clock frequency, for wait_us, wait_ms and CLOCK_HZ; set
  // before Load.
  void SetClockFrequency(uint64_t hz);

  // The program on the chip (--firmware): the script's `cpu` table reaches
  // it and its time functions let it run; before Load.
  void SetFirmware(Firmware* firmware);
  // The script as text instead of the file at the path (the path names it
  // in messages); before Load.
  void SetSourceText(std::string text);

  // Runs the script for about one slice of real time; a loop that makes no
  // host call ends its slice too.
  Outcome Run(std::chrono::nanoseconds slice);
  // Runs the script up to and including its next host call (or one slice).
  Outcome Step(std::chrono::nanoseconds slice);

  const std::string& Error() const;
  // After a runtime error in a function of the script: the frames of the
  // script's own code, innermost first, "  FILE:LINE: in function 'name'"
  // a line; "" otherwise (an error in the main body names its one line).
  const std::string& Traceback() const;
  // The status that the script gave os.exit(), if it ended that way.
  std::optional<int> ExitStatus() const;
  std::chrono::milliseconds SleepDuration() const;
  // Bus and chip-register accesses the script has made.
  uint64_t Accesses() const;
  // Where the script stands: "FILE:LINE" of the innermost line of the
  // script's own code that is running, or "" before the start and at the end.
  std::string Location() const;

  struct Context;

 private:
  struct Slicer;

  Outcome Resume(std::chrono::nanoseconds slice, bool stepping);
  Outcome ResumeUntil(std::chrono::steady_clock::time_point deadline);
  std::unique_ptr<Context> context_;
  std::unique_ptr<Slicer> slicer_;
};

}  // namespace agsi::host::program
