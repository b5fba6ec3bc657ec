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

#include "display_probe.h"
#include "debugger_pane.h"
#include "firmware_image.h"
#include "firmware_report.h"
#include "firmware_run.h"
#include "main_window.h"
#include "output_paths.h"
#include "plugin_paths.h"
#include "run_report.h"
#include "simulated_time.h"
#include "script_driver.h"
#include "simulator.h"
#include "vcd_writer.h"
#include "window_access.h"
#include "window_placement.h"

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

// Qt wants a private runtime folder and complains on stderr when the
// environment names none (as in a container, a CI job, or a root shell);
// we give it the one it would fall back to, made private to the user.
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
  // A run with the main window by the user's choice stays open for the user
  // once the program ends, unless its options bound the run: a cycle limit,
  // a time limit or screenshots say that it is to end by itself.
  endsWithScript_ = options_.display != DisplayMode::kGui || options_.cycleLimit || options_.timeoutSeconds ||
                    options_.screenshotFolder;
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

void HostSession::UseWindowSettings(std::string path) { settingsPath_ = std::move(path); }


// What the run reads: the script and the plug-in libraries.
std::vector<std::string> HostSession::Inputs() const {
  std::vector<std::string> inputs = pluginPaths_;
  if (!options_.script.empty() && options_.script != kStandardInputScript) inputs.push_back(options_.script);
  if (options_.firmware) inputs.push_back(*options_.firmware);
  return inputs;
}

int HostSession::RefuseOutputOverInput(const std::string& output, const char* what) {
  const std::optional<std::string> input = InputNamedBy(output, Inputs());
  if (!input) return kExitSuccess;
  err_ << "agsi-host: " << what << " " << output << " would overwrite " << *input
       << ", which the run reads; give another path\n";
  return kExitUsage;
}

int HostSession::Prepare() {
  if (options_.screenshotFolder && !QDir().mkpath(QString::fromStdString(*options_.screenshotFolder))) {
    err_ << "agsi-host: cannot create the screenshot folder " << *options_.screenshotFolder << '\n';
    return kExitUsage;
  }
  for (const std::string& plugin : options_.plugins) pluginPaths_.push_back(ResolvePluginPath(plugin));
  if (pluginPaths_.empty()) {
    pluginPaths_ = DefaultPluginPaths();
    if (pluginPaths_.empty()) err_ << "agsi-host: warning: none of our plug-ins found beside the host core\n";
  }
  if (options_.vcdFile) {
    if (const int refused = RefuseOutputOverInput(*options_.vcdFile, "--vcd"); refused != kExitSuccess) return refused;
  }
  if (options_.reportJson) {
    const int refused = RefuseOutputOverInput(*options_.reportJson, "--report-json");
    if (refused != kExitSuccess) return refused;
  }
  try {
    for (const std::string& path : pluginPaths_) simulator_->Load(path);
    simulator_->ResetAll();
  } catch (const std::exception& e) {
    err_ << "agsi-host: " << e.what() << '\n';
    return kExitPluginError;
  }
  if (options_.screenshotFolder) {
    const QDir folder(QString::fromStdString(*options_.screenshotFolder));
    std::vector<QString> names{QStringLiteral("agsi-host.png")};
    for (MenuEntry* entry : simulator_->MenuEntries()) names.push_back(ScreenshotName(entry->menuText));
    for (const QString& name : names) {
      const int refused = RefuseOutputOverInput(folder.filePath(name).toStdString(), "--screenshot");
      if (refused != kExitSuccess) return refused;
    }
  }
  if (options_.firmware) {
    if (const int status = PrepareFirmware(); status != kExitSuccess) return status;
  }
  // The driver reads the script's file ("-": standard input); a program
  // that runs alone is named by its HEX file.
  const std::string scriptPath = options_.script.empty() ? RunName() : options_.script;
  driver_ = std::make_unique<ScriptDriver>(*simulator_, scriptPath, options_.scriptArguments, options_.cycleLimit);
  driver_->SetFirmware(firmware_.get());
  // A program that runs alone: the bench has no user, only a hand that lets
  // the program run until it stops.
  if (options_.script.empty()) driver_->SetSourceText("repeat cpu.run(1 << 60) until cpu.ended()\n");
  driver_->SetClockFrequency(options_.clockHz);
  // With a main window the script picks entries in its menu, as a user does.
  driver_->SetMenuSelector([this](MenuEntry* entry) { SelectEntry(entry); });
  if (!driver_->Load()) {
    err_ << "agsi-host: " << driver_->Message() << '\n';
    return kExitScriptError;
  }
  QObject::connect(driver_.get(), &ScriptDriver::stateChanged, driver_.get(), [this] { OnDriverStateChanged(); });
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
  if (!settingsPath_.empty()) RecallWindowPlaces(settingsPath_, simulator_->MenuEntries());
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

std::string HostSession::RunName() const {
  if (options_.script.empty() && options_.firmware) return *options_.firmware;
  return options_.script == kStandardInputScript ? "stdin" : options_.script;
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
  // Offscreen, a closed LCD window is opened for its rows, as for the report.
  const RunSummary summary =
      SummarizeRun(*simulator_, firmware_.get(), reason, driver_->Message(), mainWindow_ == nullptr);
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

// With a main window, entries are picked in its menu, as a user does.
void HostSession::SelectEntry(MenuEntry* entry) {
  if (mainWindow_) {
    mainWindow_->SelectPeripheral(entry);
  } else {
    simulator_->SelectMenuEntry(entry);
  }
}

// Each window that has no place of its own yet (from this run or the
// remembered places) goes where it covers neither the windows opened before
// it nor, where the screen has room, the main window.
void HostSession::OpenAllWindows() {
  std::vector<QWidget*> opened;
  for (MenuEntry* entry : simulator_->MenuEntries()) {
    if (QWidget* window = FindSlotWindow(*entry)) {
      opened.push_back(window);
      continue;
    }
    const bool hasPlace = entry->slot != nullptr && entry->slot->rect.left != -1;
    SelectEntry(entry);
    QWidget* window = FindSlotWindow(*entry);
    if (window == nullptr) continue;
    if (mainWindow_ && !hasPlace) MoveToFreeSpot(window, mainWindow_.get(), mainWindow_->TablesOnScreen(), opened);
    opened.push_back(window);
  }
}

int HostSession::ExitStatusOfRun() const {
  if (stopStatus_ != 0) return stopStatus_;
  if (jsonFailed_) return kExitScriptError;
  // A program that runs alone and ends in a fault fails the run; with a
  // script, the script judges (cpu.ended() tells it).
  if (firmware_ && options_.script.empty() && firmware_->Ended() && IsProgramFault(firmware_->Ended()->reason) &&
      driver_->CurrentState() == ScriptDriver::State::kFinished) {
    return kExitScriptError;
  }
  switch (driver_->CurrentState()) {
    case ScriptDriver::State::kFailed: return kExitScriptError;
    case ScriptDriver::State::kFinished: return driver_->Runner().ExitStatus().value_or(kExitSuccess);
    default: return kExitSuccess;
  }
}

// A signal or the time limit ends the run wherever it stands: the program
// stops, the main window (if any) closes, the report follows.
void HostSession::EndRunFromOutside(int status, const std::string& why) {
  if (driver_ == nullptr || stopStatus_ != 0) return;
  stopStatus_ = status;
  if (!driver_->IsOver()) {
    driver_->Stop(why);
  } else {
    err_ << "agsi-host: " << RunName() << ": " << why << " after the program had ended\n";
  }
  if (mainWindow_) mainWindow_->close();
}

void HostSession::StopBySignal(int number) {
  EndRunFromOutside(kExitSignalBase + number,
                    std::string("stopped by ") + (number == SIGINT ? "SIGINT (Ctrl+C)" : "SIGTERM"));
}

void HostSession::StopAtTimeout() {
  if (driver_ == nullptr) return;
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", *options_.timeoutSeconds);
  const bool running = !driver_->IsOver();
  EndRunFromOutside(kExitTimeout, std::string("stopped after the real-time limit of ") + limit + " s (--timeout)");
  if (running) {
    err_ << "agsi-host: " << RunName() << ": " << driver_->Message() << " at cycle " << simulator_->Clock()
         << '\n';
  }
}

void HostSession::StartTimeout() {
  if (!options_.timeoutSeconds) return;
  const auto limit = std::chrono::duration<double>(*options_.timeoutSeconds);
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(limit), driver_.get(),
                     [this] { StopAtTimeout(); });
}

// A script error reaches stderr as it happens, with the script's frames;
// with a main window the run then ends or the window says that it stays.
void HostSession::OnDriverStateChanged() {
  using State = ScriptDriver::State;
  const State state = driver_->CurrentState();
  if (state == State::kFailed && !errorShown_) {
    err_ << "agsi-host: " << driver_->Message() << '\n';
    if (!driver_->Runner().Traceback().empty()) err_ << "stack traceback:\n" << driver_->Runner().Traceback();
    err_.flush();
  }
  errorShown_ = state == State::kFailed;
  if (!mainWindow_) return;
  const bool endedByItself = state == State::kFinished || state == State::kFailed || state == State::kCycleLimit ||
                             state == State::kStoppedByPlugin;
  if (endedByItself && endsWithScript_) {
    // After the driver has finished its own handling of the change.
    QTimer::singleShot(0, mainWindow_.get(), &QWidget::close);
  } else if (driver_->IsOver()) {
    mainWindow_->SetEndNotice(QStringLiteral("The program has ended; the window stays open until you close it."));
  } else {
    mainWindow_->SetEndNotice(QString());
  }
}

// Every end of a run with the main window passes here (Quit, the close box,
// quit(), a signal, the time limit), while the plug-ins' windows still show
// what they show: the report, the screenshots and the windows' places.
void HostSession::OnMainWindowClosing() {
  if (!driver_->IsOver()) driver_->Stop("ended by closing the main window");
  if (!reported_) {
    simulator_->UpdateWindows();
    QCoreApplication::processEvents();
    ReportEnd();
    WriteScreenshots(mainWindow_.get());
  }
  if (!settingsPath_.empty()) RememberWindowPlaces(settingsPath_, simulator_->MenuEntries());
}

void HostSession::ReportEnd() {
  reported_ = true;
  const uint64_t clock = simulator_->Clock();
  out_ << "== " << RunName() << ": " << EndMessage() << " at cycle " << clock << " ("
       << FormatTime(clock, options_.clockHz) << " at " << FormatFrequency(options_.clockHz) << "; "
       << driver_->Runner().Accesses() << " bus accesses) ==\n";
  // Offscreen, a closed window that shows text is opened for the report.
  out_ << DescribeRun(*simulator_, mainWindow_ == nullptr);
  if (firmware_) out_ << DescribeFirmware(*firmware_);
  out_.flush();
  WriteJsonReport();
}

int HostSession::RunHeadless() {
  // Headless runs go as fast as they can unless asked to keep pace.
  if (firmware_) firmware_->SetPacing(options_.speed.value_or(0.0), options_.clockHz);
  if (options_.openWindows) {
    OpenAllWindows();
    // The windows' activation reaches the plug-ins (AgsiHandleFocus) before
    // the program starts, at cycle 0; left to the event loop it would come
    // wherever the first slice happens to end, which depends on the
    // machine's load, and two runs would differ.
    QCoreApplication::processEvents();
  }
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
  return FinishRun();
}

void HostSession::StartGui() {
  // With a window a person watches: real time unless --speed says otherwise.
  if (firmware_) firmware_->SetPacing(options_.speed.value_or(1.0), options_.clockHz);
  mainWindow_ = std::make_unique<MainWindow>(*simulator_, *driver_,
                                             QFileInfo(QString::fromStdString(RunName())).fileName(),
                                             options_.clockHz);
  mainWindow_->SetClosingHandler([this] { OnMainWindowClosing(); });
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
  if (!reported_) ReportEnd();
  simulator_->CloseWindows();
  return FinishRun();
}

// The exit status: the run's own, or 1 where it went well but an output
// could not be written.
int HostSession::FinishRun() {
  int status = ExitStatusOfRun();
  if (screenshotsFailed_ && status == kExitSuccess) status = kExitScriptError;
  return FinishWaveforms(status);
}

bool HostSession::WriteScreenshots(QWidget* mainWindow) {
  if (!options_.screenshotFolder) return true;
  const QDir folder(QString::fromStdString(*options_.screenshotFolder));
  if (!folder.mkpath(QStringLiteral("."))) {
    err_ << "agsi-host: cannot create the screenshot folder " << *options_.screenshotFolder << '\n';
    screenshotsFailed_ = true;
    return false;
  }
  auto save = [&](QWidget* window, const QString& name) {
    const QString path = folder.filePath(name);
    if (window->grab().save(path, "PNG")) return;
    err_ << "agsi-host: cannot write the screenshot " << path.toStdString() << '\n';
    screenshotsFailed_ = true;
  };
  if (mainWindow != nullptr) save(mainWindow, QStringLiteral("agsi-host.png"));
  for (MenuEntry* entry : simulator_->MenuEntries()) {
    if (QWidget* window = FindSlotWindow(*entry)) save(window, ScreenshotName(entry->menuText));
  }
  return !screenshotsFailed_;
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
  for (const std::string& note : options.notes) std::fprintf(stderr, "agsi-host: note: %s\n", note.c_str());
  std::error_code noFile;
  if (!options.script.empty() && options.script != kStandardInputScript &&
      (!std::filesystem::exists(options.script, noFile) || std::filesystem::is_directory(options.script, noFile))) {
    std::fprintf(stderr, "agsi-host: no script file %s (see agsi-host --help)\n", options.script.c_str());
    return kExitUsage;
  }
  const bool guiAsked = options.display == DisplayMode::kGui;
  if (guiAsked && !DisplayNamed()) {
    std::fputs("agsi-host: --gui needs a display (DISPLAY is not set)\n", stderr);
    return kExitUsage;
  }
  // Before the display is asked for: the Wayland client wants it too.
  PrepareRuntimeFolder();
  bool gui = guiAsked || (options.display == DisplayMode::kAuto && DisplayNamed());
  DisplayChoice choice;
  if (gui) {
    // Asked before Qt, whose platform plug-in would end the process.
    choice = ProbeDisplay();
    if (choice.platform.empty() && guiAsked) {
      std::fprintf(stderr, "agsi-host: --gui needs a display: %s\n", choice.problem.c_str());
      return kExitUsage;
    }
    if (choice.platform.empty()) {
      std::fprintf(stderr, "agsi-host: %s: running headless\n", choice.problem.c_str());
      gui = false;
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(choice.platform));
    }
  }
  // Plug-in windows open offscreen in a headless run; a person sees them in
  // the printout at the end.
  if (!gui) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;  // Qt sees no option of ours or of the script
  QApplication application(qtArgc, argv);
  application.setApplicationName(QStringLiteral("agsi-host"));
  choice.connection.reset();  // Qt holds its own now

  HostSession session(options, std::cout, std::cerr);
  if (gui && !options.noSettings) session.UseWindowSettings(WindowSettingsPath());
  const SignalWatch stopSignals([&session](int number) { session.StopBySignal(number); });
  if (const int status = session.Prepare(); status != kExitSuccess) return status;
  if (!gui) return session.RunHeadless();
  session.StartGui();
  QApplication::exec();
  return session.FinishGui();
}

}  // namespace agsi::host::program
