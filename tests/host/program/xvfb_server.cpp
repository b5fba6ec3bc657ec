#include "xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace agsi::host::program::testing {

namespace {

// Starts the program named by words[0] with those arguments in a child
// process that dies with the test process, even one that crashes, and keeps
// nothing of the test's output open; the child closes `closeInChild` (-1:
// none) first. Returns the child's id, or -1 with errno set.
pid_t SpawnQuietly(std::vector<std::string> words, int closeInChild) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    if (closeInChild >= 0) close(closeInChild);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

std::string CannotStart(const char* program) {
  return std::string("cannot start ") + program + ": " + std::strerror(errno);
}

}  // namespace

XvfbServer::XvfbServer(WindowManager manager) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    error_ = "pipe failed";
    return;
  }
  // Xvfb picks a free display itself and writes its number to the pipe
  // once it accepts connections; it keeps only the pipe's writing end.
  pid_ = SpawnQuietly(
      {"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
      pipeFds[0]);
  if (pid_ < 0) error_ = CannotStart("Xvfb");
  close(pipeFds[1]);
  if (pid_ < 0) {
    close(pipeFds[0]);
    return;
  }
  std::string number;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeFds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not report a display (is it installed?)";
    return;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  if (manager == WindowManager::kOpenbox && !StartOpenbox()) display_.clear();
}

// openbox runs its --startup command once it manages the screen (with no
// file descriptor of ours open): the command makes a file, for which this
// waits.
bool XvfbServer::StartOpenbox() {
  const std::string ready = "/tmp/agsi-openbox-" + std::to_string(getpid()) + "-" + display_.substr(1) + ".ready";
  unlink(ready.c_str());
  managerPid_ = SpawnQuietly({"openbox", "--sm-disable", "--startup", "touch " + ready}, -1);
  if (managerPid_ < 0) {
    error_ = CannotStart("openbox");
    return false;
  }
  for (int tries = 0; tries < 1000; ++tries) {
    if (access(ready.c_str(), F_OK) == 0) {
      unlink(ready.c_str());
      return true;
    }
    if (waitpid(managerPid_, nullptr, WNOHANG) == managerPid_) {
      managerPid_ = -1;
      break;
    }
    usleep(10'000);
  }
  error_ = "openbox did not start (is it installed?)";
  return false;
}

XvfbServer::~XvfbServer() {
  if (managerPid_ > 0) {
    kill(managerPid_, SIGTERM);
    waitpid(managerPid_, nullptr, 0);
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace agsi::host::program::testing
