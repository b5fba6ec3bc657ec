// The script runner's slicing: the script's main body as a Lua coroutine,
// resumed for slices of real time. The VM runs unhooked (a count hook
// would trap every instruction); a watchdog thread marks the slice's time
// up and only then has a hook armed, so that a loop without host calls ends
// its slice too. The API groups live in script_*.cpp.
#include "script_runner.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "script_api.h"
#include "slice_watchdog.h"

namespace agsi::host::program {
namespace {

void SetContext(lua_State* L, Context* context) {
  *reinterpret_cast<Context**>(reinterpret_cast<char*>(L) - LUA_EXTRASPACE) = context;
}

// The hook that the watchdog arms once a slice's time is up; it looks every
// kInstructionsPerCheck instructions. While the script makes host calls,
// Finish ends the slice at the next check call; the hook ends it where the
// script made none since its last look (a loop of pure Lua), or where the
// slice has run long. It removes itself before it yields. A coroutine of
// the script's own that started meanwhile got a copy of the hook: it drops
// the copy. Where Lua cannot yield (a callback of a C function), the hook
// stays and looks again.
void CheckHook(lua_State* L, lua_Debug*) {
  Context& context = ContextOf(L);
  if (L != context.script) {
    lua_sethook(L, nullptr, 0, 0);
    return;
  }
  const bool calling = context.hostCalls != context.hostCallsAtLook;
  context.hostCallsAtLook = context.hostCalls;
  if (calling && context.sliceTime.load(std::memory_order_relaxed) != SliceTime::kLong) return;
  if (!lua_isyieldable(L)) return;
  lua_sethook(L, nullptr, 0, 0);
  context.reason = YieldReason::kCheck;
  lua_yield(L, 0);
}

// The hook is armed on the script's own thread, by a signal that the
// watchdog sends it: Lua lets a signal handler set a hook, because the
// interrupted VM cannot change its state meanwhile; from another thread,
// setting the hook would race with the VM over its call frames.
int HookSignal() { return SIGRTMIN + 3; }

void OnHookSignal(int, siginfo_t* info, void*) {
  if (info->si_code != SI_QUEUE || info->si_value.sival_ptr == nullptr) return;
  const Context& context = *static_cast<const Context*>(info->si_value.sival_ptr);
  lua_sethook(context.script, CheckHook, LUA_MASKCOUNT, kInstructionsPerCheck);
}

void InstallHookSignal() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnHookSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(HookSignal(), &action, nullptr) == 0;
  }();
  if (!installed) throw std::runtime_error("cannot install the script runner's signal handler");
}

// A signal the watchdog has sent this thread is delivered, at the latest,
// when the thread next returns from the kernel: this call makes it so.
void TakePendingSignals() {
  sigset_t current;
  pthread_sigmask(SIG_BLOCK, nullptr, &current);
}

// arg[0] is the script, arg[1..] what followed it on the command line.
void SetArguments(lua_State* L, const Context& context) {
  lua_createtable(L, static_cast<int>(context.arguments.size()), 1);
  lua_pushstring(L, context.path.c_str());
  lua_rawseti(L, -2, 0);
  for (std::size_t i = 0; i < context.arguments.size(); ++i) {
    lua_pushstring(L, context.arguments[i].c_str());
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  lua_setglobal(L, "arg");
}

void RegisterApi(lua_State* L, const Context& context) {
  RegisterBusApi(L);
  RegisterTimeApi(L);
  RegisterHostApi(L);
  RegisterWindowApi(L);
  RegisterCpuApi(L);
  SetArguments(L, context);
}

// The chunk name of a script read from standard input.
constexpr char kStandardInputChunk[] = "=stdin";

// Text on one line: a message may carry line breaks of its own.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

// The error object of a syntax error as one line of text.
std::string ErrorText(lua_State* L) {
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return OneLine(std::string(text, length));
  }
  return std::string("script error (error object is a ") + luaL_typename(L, -1) + " value)";
}

// One frame of the script's own code: a Lua function of a script file,
// not the host's prelude nor a C function.
bool IsScriptFrame(const lua_Debug& frame) {
  return frame.currentline > 0 && (frame.source[0] == '@' || std::strcmp(frame.source, kStandardInputChunk) == 0);
}

// Where the error came up: "FILE:LINE" of the innermost frame of the
// script's own code of the failed coroutine, or "".
std::string InnermostScriptLine(lua_State* thread) {
  lua_Debug frame;
  for (int level = 0; lua_getstack(thread, level, &frame) != 0; ++level) {
    lua_getinfo(thread, "Sl", &frame);
    if (IsScriptFrame(frame)) return std::string(frame.short_src) + ":" + std::to_string(frame.currentline);
  }
  return {};
}

// The frames of the script's own code of the failed coroutine, innermost
// first, one line each: "  FILE:LINE: in function 'name'". Empty where
// the error came up in the main body itself: its one frame is the line
// that the message names already.
std::string ScriptTraceback(lua_State* thread) {
  std::string text;
  int frames = 0;
  lua_Debug frame;
  for (int level = 0; lua_getstack(thread, level, &frame) != 0; ++level) {
    lua_getinfo(thread, "Slnt", &frame);
    if (!IsScriptFrame(frame)) continue;
    ++frames;
    text += "  " + std::string(frame.short_src) + ":" + std::to_string(frame.currentline) + ": in ";
    if (std::strcmp(frame.what, "main") == 0) {
      text += "the main body";
    } else if (frame.name != nullptr) {
      text += std::string("function '") + frame.name + "'";
    } else {
      text += "a function of line " + std::to_string(frame.linedefined);
    }
    text += '\n';
  }
  return frames > 1 ? text : std::string();
}

// tostring() of the value on top of the stack, __tostring and __name
// honoured; run protected, as a __tostring of the script's may fail.
int ToStringProtected(lua_State* L) {
  luaL_tolstring(L, 1, nullptr);
  return 1;
}

// The error object of a failed coroutine as one line: a string as it is
// (Lua put the error's line in front), any other value through tostring
// with the line where it was raised in front.
std::string RuntimeErrorText(lua_State* state, lua_State* thread) {
  if (lua_type(thread, -1) == LUA_TSTRING || lua_type(thread, -1) == LUA_TNUMBER) return ErrorText(thread);
  lua_pushcfunction(state, ToStringProtected);
  lua_pushvalue(thread, -1);
  lua_xmove(thread, state, 1);
  std::string text;
  if (lua_pcall(state, 1, 1, 0) == LUA_OK) {
    text = lua_tostring(state, -1);
  } else {
    text = std::string("error object (a ") + luaL_typename(thread, -1) + " value) whose __tostring failed";
  }
  lua_pop(state, 1);
  const std::string where = InnermostScriptLine(thread);
  return OneLine(where.empty() ? text : where + ": " + text);
}

// The script given as "-" is standard input, read once at the first load,
// so that the chip's reset runs the same program again.
const std::string& StandardInputText() {
  static const std::string text = [] {
    std::string read;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) read.append(buffer, count);
    return read;
  }();
  return text;
}

}  // namespace

// The runner's watchdog, which moves a slice's time on: up at the slice's
// deadline (and the hook armed), long at kLongSlices times its time.
struct ScriptRunner::Slicer {
  explicit Slicer(Context& context)
      : watchdog([this, &context]() -> std::optional<SliceWatchdog::Deadline> {
          if (context.sliceTime.load() != SliceTime::kLeft) {
            context.sliceTime.store(SliceTime::kLong);
            return std::nullopt;
          }
          context.sliceTime.store(SliceTime::kUp);
          sigval value{};
          value.sival_ptr = &context;
          pthread_sigqueue(scriptThread, HookSignal(), value);
          return longDeadline;
        }) {
    InstallHookSignal();
  }

  SliceWatchdog::Deadline longDeadline;  // set before Arm, read by the watchdog
  pthread_t scriptThread{};               // likewise: the thread that resumes the script
  SliceWatchdog watchdog;
};

ScriptRunner::ScriptRunner(Simulator& simulator, std::string path, std::vector<std::string> arguments)
    : context_(std::make_unique<Context>(simulator, std::move(path), std::move(arguments))),
      slicer_(std::make_unique<Slicer>(*context_)) {
  lua_State* L = luaL_newstate();
  context_->state = L;
  SetContext(L, context_.get());
  luaL_openlibs(L);
}

ScriptRunner::~ScriptRunner() {
  slicer_.reset();  // the watchdog's thread ends before the state goes
  lua_close(context_->state);
}

bool ScriptRunner::Load() {
  lua_State* L = context_->state;
  RegisterApi(L, *context_);
  const std::string chunkName = "@" + context_->path;
  int loaded;
  if (context_->path == kStandardInputScript) {
    loaded = luaL_loadbufferx(L, StandardInputText().data(), StandardInputText().size(), kStandardInputChunk, "t");
  } else if (!context_->sourceText.empty()) {
    loaded = luaL_loadbufferx(L, context_->sourceText.data(), context_->sourceText.size(), chunkName.c_str(), "t");
  } else {
    loaded = luaL_loadfilex(L, context_->path.c_str(), "t");
  }
  if (loaded != LUA_OK) {
    context_->error = ErrorText(L);
    lua_pop(L, 1);
    context_->over = true;
    return false;
  }
  lua_State* script = lua_newthread(L);
  lua_setfield(L, LUA_REGISTRYINDEX, "agsi-host script");  // keeps the coroutine alive
  lua_xmove(L, script, 1);
  context_->script = script;
  return true;
}

void ScriptRunner::SetMenuSelector(std::function<void(MenuEntry*)> select) {
  context_->selectEntry = std::move(select);
}

void ScriptRunner::SetClockFrequency(uint64_t hz) { context_->clockHz = hz; }

void ScriptRunner::SetFirmware(Firmware* firmware) { context_->firmware = firmware; }

void ScriptRunner::SetSourceText(std::string text) { context_->sourceText = std::move(text); }

void ScriptRunner::SetCycleLimit(std::optional<uint64_t> cycles) {
  context_->cycleLimit = cycles.value_or(std::numeric_limits<uint64_t>::max());
}

ScriptRunner::Outcome ScriptRunner::Run(std::chrono::nanoseconds slice) { return Resume(slice, false); }

ScriptRunner::Outcome ScriptRunner::Step(std::chrono::nanoseconds slice) { return Resume(slice, true); }

ScriptRunner::Outcome ScriptRunner::Resume(std::chrono::nanoseconds slice, bool stepping) {
  Context& context = *context_;
  if (context.script == nullptr || context.over) {
    if (!context.error.empty()) return Outcome::kFailed;
    return context.quit ? Outcome::kQuit : Outcome::kFinished;
  }
  const auto now = std::chrono::steady_clock::now();
  const auto deadline = now + slice;
  context.stepping = stepping;
  context.hostCallsAtLook = context.hostCalls;
  slicer_->longDeadline = now + kLongSlices * slice;
  slicer_->scriptThread = pthread_self();
  slicer_->watchdog.Arm(deadline);
  const Outcome outcome = ResumeUntil(deadline);
  // Nothing of this slice may reach a later one: the watchdog is off, its
  // signal delivered, the hook that it set gone, and the next slice starts
  // with its time left.
  slicer_->watchdog.Disarm();
  TakePendingSignals();
  lua_sethook(context.script, nullptr, 0, 0);
  context.sliceTime.store(SliceTime::kLeft);
  return outcome;
}

ScriptRunner::Outcome ScriptRunner::ResumeUntil(std::chrono::steady_clock::time_point deadline) {
  Context& context = *context_;
  while (true) {
    if (context.simulator.Clock() >= context.cycleLimit) return Outcome::kCycleLimit;
    context.reason = YieldReason::kNone;
    int results = 0;
    const int status = lua_resume(context.script, context.state, 0, &results);
    if (status == LUA_OK) {
      context.over = true;
      return Outcome::kFinished;
    }
    if (status != LUA_YIELD) {
      context.error = RuntimeErrorText(context.state, context.script);
      context.traceback = ScriptTraceback(context.script);
      context.over = true;
      return Outcome::kFailed;
    }
    lua_pop(context.script, results);
    switch (context.reason) {
      case YieldReason::kCycleLimit:
        return Outcome::kCycleLimit;
      case YieldReason::kSleep:
        return Outcome::kSleeping;
      case YieldReason::kQuit:
        context.over = true;
        context.quit = true;
        return Outcome::kQuit;
      case YieldReason::kStep:
        return Outcome::kPaused;
      case YieldReason::kCheck:
      case YieldReason::kNone:  // the script's own coroutine.yield() in its main body
        if (std::chrono::steady_clock::now() >= deadline) return Outcome::kPaused;
        break;
    }
  }
}

const std::string& ScriptRunner::Error() const { return context_->error; }
const std::string& ScriptRunner::Traceback() const { return context_->traceback; }
std::optional<int> ScriptRunner::ExitStatus() const { return context_->exitStatus; }
std::chrono::milliseconds ScriptRunner::SleepDuration() const { return context_->sleep; }
uint64_t ScriptRunner::Accesses() const { return context_->accesses; }

std::string ScriptRunner::Location() const {
  lua_State* script = context_->script;
  if (script == nullptr || context_->over || lua_status(script) != LUA_YIELD) return {};
  lua_Debug frame;
  for (int level = 0; lua_getstack(script, level, &frame) != 0; ++level) {
    lua_getinfo(script, "Sl", &frame);
    if (frame.currentline <= 0 || std::strcmp(frame.source, kPreludeName) == 0) continue;
    // The file's name, as the main window shows it.
    std::string file = frame.source[0] == '@' ? frame.source + 1 : frame.short_src;
    if (const std::size_t slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
    return file + ":" + std::to_string(frame.currentline);
  }
  return {};
}

}  // namespace agsi::host::program
