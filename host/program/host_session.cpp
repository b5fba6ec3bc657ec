#include "host_session.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>

#include "debugger_pane.h"
#include "firmware_image.h"
#include "firmware_report.h"
#include "firmware_run.h"
#include "main_window.h"
#include "plugin_paths.h"
#include "run_report.h"
#include "simulated_time.h"
#include "script_driver.h"
#include "simulator.h"
#include "vcd_writer.h"
#include "window_access.h"

namespace agsi::host::program {
namespace {

const char* TraceLabel(TraceKind kind) {
  switch (kind) {
    case TraceKind::kService: return "service";
    case TraceKind::kBus: return "bus";
    case TraceKind::kRegister: return "register";
    case TraceKind::kTimer: return "timer";
    case TraceKind::kMessage: return "message";
  }
  return "?";
}

// A file name from a menu entry's text: "LCD-&Module" gives "LCD-Module".
QString ScreenshotName(const char* menuText) {
  QString name;
  for (const char* c = menuText; c != nullptr && *c != '\0'; ++c) {
    if (*c == '&') continue;
    const QChar ch = QLatin1Char(*c);
    name += (ch.isLetterOrNumber() || ch == QLatin1Char('-') || ch == QLatin1Char('_')) ? ch : QLatin1Char('-');
  }
  return name + QStringLiteral(".png");
}

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Qt wants a private runtime folder and complains on stderr when the
// environment names none (as in a container or a CI job); we give it the
// one it would fall back to.
void PrepareRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return;
  const QString folder = QStringLiteral("/tmp/runtime-%1").arg(getuid());
  if (QDir().mkpath(folder)) {
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", folder.toLocal8Bit());
  }
}

// Ctrl+C and SIGTERM end the run at the next turn of the event loop: the
// handler only writes the signal's number into a pipe, which the loop
// watches.
int signalPipe[2] = {-1, -1};

void OnStopSignal(int number) {
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

class SignalWatch {
 public:
  explicit SignalWatch(std::function<void(int)> stop) {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [stop = std::move(stop)] {
      unsigned char byte = 0;
      while (read(signalPipe[0], &byte, 1) == 1) stop(byte);
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM}) sigaction(number, &action, nullptr);
  }
  ~SignalWatch() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (const int number : {SIGINT, SIGTERM}) sigaction(number, &action, nullptr);
    notifier_.reset();
    for (int& fd : signalPipe) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

HostSession::HostSession(Options options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err), simulator_(std::make_unique<Simulator>()) {
  if (options_.trace) {
    const bool services = options_.traceServices;
    const uint64_t clockHz = options_.clockHz;
    Simulator* simulator = simulator_.get();
    std::ostream* stream = &err_;
    simulator_->SetTraceSink([simulator, stream, services, clockHz](TraceKind kind, std::string_view text) {
      if (kind == TraceKind::kService && !services) return;
      char clock[64];
      std::snprintf(clock, sizeof clock, "%12llu %14s ", static_cast<unsigned long long>(simulator->Clock()),
                    FormatMicroseconds(simulator->Clock(), clockHz).c_str());
      // The core's timer lines begin with the word already.
      const std::string_view label = TraceLabel(kind);
      if (text.substr(0, label.size() + 1) == std::string(label) + ' ') text.remove_prefix(label.size() + 1);
      *stream << clock << label << ' ' << text << '\n';
    });
  }
}

HostSession::~HostSession() {
  // The plug-ins' windows go through their slots before the main window,
  // which may own them, is destroyed.
  simulator_->CloseWindows();
  mainWindow_.reset();
  driver_.reset();
}

int HostSession::Prepare() {
  if (options_.screenshotFolder && !QDir().mkpath(QString::fromStdString(*options_.screenshotFolder))) {
    err_ << "agsi-host: cannot create the screenshot folder " << *options_.screenshotFolder << '\n';
    return kExitUsage;
  }
  std::vector<std::string> plugins = options_.plugins;
  if (plugins.empty()) {
    plugins = DefaultPluginPaths();
    if (plugins.empty()) err_ << "agsi-host: warning: none of our plug-ins found beside the host core\n";
  }
  try {
    for (const std::string& path : plugins) simulator_->Load(path);
    simulator_->ResetAll();
  } catch (const std::exception& e) {
    err_ << "agsi-host: " << e.what() << '\n';
    return kExitPluginError;
  }
  if (options_.firmware) {
    if (const int status = PrepareFirmware(); status != kExitSuccess) return status;
  }
  driver_ = std::make_unique<ScriptDriver>(*simulator_, RunName(), options_.scriptArguments, options_.cycleLimit);
  driver_->SetFirmware(firmware_.get());
  // A program that runs alone: the bench has no user, only a hand that lets
  // the program run until it stops.
  if (options_.script.empty()) driver_->SetSourceText("repeat cpu.run(1 << 60) until cpu.ended()\n");
  driver_->SetClockFrequency(options_.clockHz);
  // With a main window the script picks entries in its menu, as a user does.
  driver_->SetMenuSelector([this](MenuEntry* entry) {
    if (mainWindow_) {
      mainWindow_->SelectPeripheral(entry);
    } else {
      simulator_->SelectMenuEntry(entry);
    }
  });
  if (!driver_->Load()) {
    err_ << "agsi-host: " << driver_->Message() << '\n';
    return kExitScriptError;
  }
  if (options_.vcdFile) {
    waveforms_ = std::make_unique<VcdWriter>(*simulator_, *options_.vcdFile, options_.clockHz);
    if (firmware_) {
      // The program's place as it runs: CSP:IP, 24 bits.
      const std::size_t ip = waveforms_->AddProbe("cpu", "ip", 24, firmware_->Cpu().ProgramCounter());
      firmware_->AddTraceListener(
          [this, ip](const cpu::TraceRecord& record) {
            if (waveforms_) waveforms_->Probe(ip, record.address);
          });
    }
    if (!waveforms_->Start()) {
      err_ << "agsi-host: " << waveforms_->Error() << '\n';
      return kExitUsage;
    }
  }
  return kExitSuccess;
}

// Ends the waveforms at the run's end; a dump that could not be written
// fails a run that went well otherwise.
int HostSession::PrepareFirmware() {
  auto image = ReadFirmwareFile(*options_.firmware);
  if (const auto* error = std::get_if<FirmwareError>(&image)) {
    err_ << "agsi-host: " << error->message << '\n';
    return kExitUsage;
  }
  const intel_hex::Image& program = std::get<intel_hex::Image>(image);
  if (program.startAddress && *program.startAddress != 0) {
    char start[16];
    std::snprintf(start, sizeof start, "0x%06X", static_cast<unsigned>(*program.startAddress));
    err_ << "agsi-host: note: " << *options_.firmware << " gives the start address " << start
         << "; the chip starts at 00'0000 after its reset, as its reset vector says\n";
  }
  firmware_ = std::make_unique<Firmware>(*simulator_, *options_.firmware);
  if (options_.symbols) {
    auto map = SymbolMap::ReadFile(*options_.symbols);
    if (const auto* error = std::get_if<std::string>(&map)) {
      err_ << "agsi-host: " << *error << '\n';
      return kExitUsage;
    }
    firmware_->Symbols().Merge(std::get<SymbolMap>(map));
  }
  firmware_->Load(program);
  if (options_.traceCpu) TraceInstructions(*firmware_, err_);
  return kExitSuccess;
}

const std::string& HostSession::RunName() const {
  return options_.script.empty() && options_.firmware ? *options_.firmware : options_.script;
}

std::string HostSession::EndMessage() const {
  if (firmware_ && options_.script.empty() && driver_->CurrentState() == ScriptDriver::State::kFinished &&
      firmware_->Ended()) {
    return "program stopped (" + std::string(StopReasonWord(firmware_->Ended()->reason)) + ")";
  }
  return driver_->Message();
}

void HostSession::WriteJsonReport() {
  if (!options_.reportJson) return;
  std::string reason;
  switch (driver_->CurrentState()) {
    case ScriptDriver::State::kFinished: reason = "script-finished"; break;
    case ScriptDriver::State::kFailed: reason = "script-error"; break;
    case ScriptDriver::State::kCycleLimit: reason = "cycle-limit"; break;
    case ScriptDriver::State::kStoppedByPlugin: reason = "plugin-stop"; break;
    case ScriptDriver::State::kStoppedByUser: reason = stopStatus_ == kExitTimeout ? "timeout" : "signal"; break;
    default: reason = "running"; break;
  }
  const RunSummary summary = SummarizeRun(*simulator_, firmware_.get(), reason, driver_->Message());
  std::string error;
  if (!WriteReportJson(*options_.reportJson, summary, error)) {
    err_ << "agsi-host: " << error << '\n';
    jsonFailed_ = true;
  }
}

int HostSession::FinishWaveforms(int status) {
  if (!waveforms_) return status;
  if (!waveforms_->Finish()) {
    err_ << "agsi-host: " << waveforms_->Error() << '\n';
    if (status == kExitSuccess) status = kExitScriptError;
  }
  waveforms_.reset();
  return status;
}

void HostSession::OpenAllWindows() {
  for (MenuEntry* entry : simulator_->MenuEntries()) {
    if (FindSlotWindow(*entry) != nullptr) continue;
    if (mainWindow_) {
      mainWindow_->SelectPeripheral(entry);
    } else {
      simulator_->SelectMenuEntry(entry);
    }
  }
}

int HostSession::ExitStatusOfRun() const {
  if (jsonFailed_) return kExitScriptError;
  // A program that runs alone and ends in a fault fails the run; with a
  // script, the script judges (cpu.ended() tells it).
  if (firmware_ && options_.script.empty() && firmware_->Ended() && IsProgramFault(firmware_->Ended()->reason) &&
      driver_->CurrentState() == ScriptDriver::State::kFinished) {
    return kExitScriptError;
  }
  switch (driver_->CurrentState()) {
    case ScriptDriver::State::kFailed: return kExitScriptError;
    case ScriptDriver::State::kStoppedByUser: return stopStatus_;
    default: return kExitSuccess;
  }
}

void HostSession::StopBySignal(int number) {
  if (driver_ == nullptr || driver_->IsOver()) return;
  stopStatus_ = kExitSignalBase + number;
  driver_->Stop(std::string("stopped by ") + (number == SIGINT ? "SIGINT (Ctrl+C)" : "SIGTERM"));
  CloseMainWindowWithReport();
}

void HostSession::StopAtTimeout() {
  if (driver_ == nullptr || driver_->IsOver()) return;
  stopStatus_ = kExitTimeout;
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", *options_.timeoutSeconds);
  driver_->Stop(std::string("stopped after the real-time limit of ") + limit + " s (--timeout)");
  err_ << "agsi-host: " << RunName() << ": " << driver_->Message() << " at cycle " << simulator_->Clock()
       << '\n';
  CloseMainWindowWithReport();
}

// With a main window, the report of a run stopped from outside is printed
// while the plug-ins' windows still show what they show; then it closes.
void HostSession::CloseMainWindowWithReport() {
  if (!mainWindow_) return;
  simulator_->UpdateWindows();
  QCoreApplication::processEvents();
  ReportEnd();
  reported_ = true;
  mainWindow_->close();
}

void HostSession::StartTimeout() {
  if (!options_.timeoutSeconds) return;
  const auto limit = std::chrono::duration<double>(*options_.timeoutSeconds);
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(limit), driver_.get(),
                     [this] { StopAtTimeout(); });
}

void HostSession::ReportEnd() {
  if (driver_->CurrentState() == ScriptDriver::State::kFailed) err_ << "agsi-host: " << driver_->Message() << '\n';
  const uint64_t clock = simulator_->Clock();
  out_ << "== " << RunName() << ": " << EndMessage() << " at cycle " << clock << " ("
       << FormatTime(clock, options_.clockHz) << " at " << FormatFrequency(options_.clockHz) << "; "
       << driver_->Runner().Accesses() << " bus accesses) ==\n";
  out_ << DescribeRun(*simulator_);
  if (firmware_) out_ << DescribeFirmware(*firmware_);
  out_.flush();
  WriteJsonReport();
}

int HostSession::RunHeadless() {
  // Headless runs go as fast as they can unless asked to keep pace.
  if (firmware_) firmware_->SetPacing(options_.speed.value_or(0.0), options_.clockHz);
  if (options_.openWindows) OpenAllWindows();
  StartTimeout();
  driver_->Run();
  if (driver_->IsActive()) {
    QEventLoop loop;
    QObject::connect(driver_.get(), &ScriptDriver::stateChanged, &loop, [this, &loop] {
      if (!driver_->IsActive()) loop.quit();
    });
    loop.exec();
  }
  // The windows show the final state, laid out, before anyone looks.
  simulator_->UpdateWindows();
  QCoreApplication::processEvents();
  ReportEnd();
  WriteScreenshots(nullptr);
  simulator_->CloseWindows();
  return FinishWaveforms(ExitStatusOfRun());
}

void HostSession::StartGui() {
  // With a window a person watches: real time unless --speed says otherwise.
  if (firmware_) firmware_->SetPacing(options_.speed.value_or(1.0), options_.clockHz);
  mainWindow_ = std::make_unique<MainWindow>(*simulator_, *driver_,
                                             QFileInfo(QString::fromStdString(RunName())).fileName(),
                                             options_.clockHz);
  mainWindow_->SetClosingHandler([this] { WriteScreenshots(mainWindow_.get()); });
  if (firmware_) {
    mainWindow_->AddBesideRegisters(
        new DebuggerPane(*firmware_, *driver_, mainWindow_->statusBar(), mainWindow_.get()));
  }
  QObject::connect(driver_.get(), &ScriptDriver::quitRequested, mainWindow_.get(), &QWidget::close);
  mainWindow_->show();
  mainWindow_->raise();
  mainWindow_->activateWindow();
  // A plug-in's window is owned by the window active when it opens: the
  // main window must have become active before the windows open.
  if (options_.openWindows) {
    WaitUntilActive(mainWindow_.get());
    OpenAllWindows();
  }
  StartTimeout();
  driver_->Run();
}

int HostSession::FinishGui() {
  const bool reportFollows = driver_->CurrentState() == ScriptDriver::State::kStoppedByUser && !reported_;
  if (!reported_ && !reportFollows) WriteJsonReport();
  simulator_->CloseWindows();
  if (driver_->CurrentState() == ScriptDriver::State::kFailed) err_ << "agsi-host: " << driver_->Message() << '\n';
  if (reportFollows) ReportEnd();
  return FinishWaveforms(ExitStatusOfRun());
}

void HostSession::WriteScreenshots(QWidget* mainWindow) {
  if (!options_.screenshotFolder) return;
  const QDir folder(QString::fromStdString(*options_.screenshotFolder));
  if (!folder.mkpath(QStringLiteral("."))) {
    err_ << "agsi-host: cannot create the screenshot folder " << *options_.screenshotFolder << '\n';
    return;
  }
  auto save = [&](QWidget* window, const QString& name) {
    const QString path = folder.filePath(name);
    if (!window->grab().save(path, "PNG")) err_ << "agsi-host: cannot write " << path.toStdString() << '\n';
  };
  if (mainWindow != nullptr) save(mainWindow, QStringLiteral("agsi-host.png"));
  for (MenuEntry* entry : simulator_->MenuEntries()) {
    if (QWidget* window = FindSlotWindow(*entry)) save(window, ScreenshotName(entry->menuText));
  }
}

int RunHost(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto parsed = ParseOptions(arguments);
  if (const auto* error = std::get_if<OptionError>(&parsed)) {
    std::fprintf(stderr, "agsi-host: %s (see agsi-host --help)\n", error->message.c_str());
    return kExitUsage;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return kExitSuccess;
  }
  if (options.version) {
    std::fputs(VersionText().c_str(), stdout);
    return kExitSuccess;
  }
  std::error_code noFile;
  if (!options.script.empty() &&
      (!std::filesystem::exists(options.script, noFile) || std::filesystem::is_directory(options.script, noFile))) {
    std::fprintf(stderr, "agsi-host: no script file %s (see agsi-host --help)\n", options.script.c_str());
    return kExitUsage;
  }
  const bool gui = options.display == DisplayMode::kGui || (options.display == DisplayMode::kAuto && HasDisplay());
  if (options.display == DisplayMode::kGui && !HasDisplay()) {
    std::fputs("agsi-host: --gui needs a display (DISPLAY is not set)\n", stderr);
    return kExitUsage;
  }
  // Plug-in windows open offscreen in a headless run; a person sees them in
  // the printout at the end.
  if (!gui) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareRuntimeFolder();
  }
  int qtArgc = 1;  // Qt sees no option of ours or of the script
  QApplication application(qtArgc, argv);
  application.setApplicationName(QStringLiteral("agsi-host"));

  HostSession session(options, std::cout, std::cerr);
  const SignalWatch stopSignals([&session](int number) { session.StopBySignal(number); });
  if (const int status = session.Prepare(); status != kExitSuccess) return status;
  if (!gui) return session.RunHeadless();
  session.StartGui();
  QApplication::exec();
  return session.FinishGui();
}

}  // namespace agsi::host::program
