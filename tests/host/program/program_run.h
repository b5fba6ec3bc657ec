// Runs the built agsi-host as a user does and keeps what it printed.
#pragma once

#include <string>
#include <vector>

namespace agsi::host::program::testing {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs agsi-host with the arguments, without a display (headless).
ProgramRun RunAgsiHost(const std::vector<std::string>& arguments);
// Runs agsi-host headless and sends it the signal once it has printed a
// line "running" on stdout.
ProgramRun RunAgsiHostAndSignal(const std::vector<std::string>& arguments, int signal);
// The same on the display that this process's DISPLAY names.
ProgramRun RunAgsiHostOnDisplayAndSignal(const std::vector<std::string>& arguments, int signal);
// The same on the display that this process's DISPLAY names.
ProgramRun RunAgsiHostOnDisplay(const std::vector<std::string>& arguments);

// How a run is started, beyond its arguments.
struct RunSetting {
  bool display = false;  // keep this process's DISPLAY (else no display at all)
  // Changes of the environment: "NAME=value" sets, "NAME" alone removes.
  std::vector<std::string> environment;
  std::string input;  // what the program reads on its standard input
  int signal = 0;     // sent once the program has printed a line "running"

  RunSetting& OnDisplay() { display = true; return *this; }
  RunSetting& WithEnvironment(std::vector<std::string> changes) { environment = std::move(changes); return *this; }
  RunSetting& WithInput(std::string text) { input = std::move(text); return *this; }
  RunSetting& SignalWhenRunning(int number) { signal = number; return *this; }
};
// Every run gets a configuration folder of its test's own
// (XDG_CONFIG_HOME), so that no test reads or writes the user's settings;
// this is it.
std::string ConfigFolder();
ProgramRun RunAgsiHostWith(const std::vector<std::string>& arguments, const RunSetting& setting);

// A fresh file with the text, in a folder of the test's own.
std::string WriteScript(const std::string& name, const std::string& text);
// A fresh empty folder.
std::string MakeFolder(const std::string& name);

}  // namespace agsi::host::program::testing
