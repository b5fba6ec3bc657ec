// One run of agsi-host: the simulator with its plug-ins, the script, and
// either the headless end-of-run printout or the main window.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "options.h"

class QWidget;
struct MenuEntry;

namespace agsi::host {
class Simulator;
}

namespace agsi::host::program {

class Firmware;
class MainWindow;
class ScriptDriver;
class VcdWriter;

// Exit statuses of agsi-host.
enum ExitStatus : int {
  kExitSuccess = 0,
  kExitScriptError = 1,
  kExitUsage = 2,
  kExitPluginError = 3,
  kExitTimeout = 124,    // --timeout ended the run, as timeout(1) reports it
  kExitSignalBase = 128,  // plus the signal's number: 130 for SIGINT, 143 for SIGTERM
};

class HostSession {
 public:
  HostSession(Options options, std::ostream& out, std::ostream& err);
  ~HostSession();

  // Loads, initialises and resets the plug-ins and compiles the script;
  // anything else than kExitSuccess ends the run (the message is written).
  int Prepare();
  // Remember the plug-in windows' places in this settings file (read in
  // Prepare, written when the main window closes); before Prepare.
  void UseWindowSettings(std::string path);

  // Headless: opens the windows if asked, runs the script to its end in the
  // event loop, prints what the windows show; the exit status.
  int RunHeadless();

  // GUI: shows the main window, opens the windows if asked, starts the
  // script. The caller runs the event loop, then calls FinishGui.
  void StartGui();
  int FinishGui();

  // End the run from outside, at any time, also after the script has
  // ended while the main window stays open: a signal (its number) or the
  // real-time limit; the exit status says which.
  void StopBySignal(int number);
  void StopAtTimeout();

  // Whether a run with the main window ends by itself when the script
  // ends; else the window stays open for the user.
  bool EndsWithScript() const { return endsWithScript_; }

  Simulator& simulator() { return *simulator_; }
  ScriptDriver& driver() { return *driver_; }
  MainWindow* mainWindow() { return mainWindow_.get(); }
  Firmware* firmware() { return firmware_.get(); }

 private:
  void SelectEntry(MenuEntry* entry);
  void OpenAllWindows();
  bool WriteScreenshots(QWidget* mainWindow);
  int ExitStatusOfRun() const;
  void ReportEnd();
  void StartTimeout();
  void EndRunFromOutside(int status, const std::string& why);
  void OnDriverStateChanged();
  void OnMainWindowClosing();
  int FinishRun();
  int FinishWaveforms(int status);
  int RefuseOutputOverInput(const std::string& output, const char* what);
  std::vector<std::string> Inputs() const;
  // --firmware: reads the program, attaches the processor, loads it.
  int PrepareFirmware();
  // The script's file, or the firmware's when the program runs alone.
  std::string RunName() const;
  // The run's end as one line: the driver's message, or the program's stop.
  std::string EndMessage() const;
  void WriteJsonReport();

  Options options_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<Simulator> simulator_;
  std::unique_ptr<ScriptDriver> driver_;
  std::unique_ptr<MainWindow> mainWindow_;
  std::unique_ptr<VcdWriter> waveforms_;
  std::vector<std::string> pluginPaths_;
  std::unique_ptr<Firmware> firmware_;
  int stopStatus_ = 0;  // the exit status of a run stopped from outside
  bool endsWithScript_ = true;
  bool reported_ = false;
  bool errorShown_ = false;        // the script error of this run is on stderr
  bool screenshotsFailed_ = false;
  std::string settingsPath_;       // "" without remembered window places
  bool jsonFailed_ = false;  // the JSON report could not be written: the run fails
};

// The whole program, as main() runs it.
int RunHost(int argc, char** argv);

}  // namespace agsi::host::program
