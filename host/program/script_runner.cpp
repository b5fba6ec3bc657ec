// The script runner's slicing: the script's main body as a Lua coroutine,
// resumed for slices of real time; a count hook gives the runner a look
// every kInstructionsPerCheck VM instructions. The API groups live in
// script_*.cpp.
#include "script_runner.h"

#include <cstring>

#include "script_api.h"

namespace agsi::host::program {
namespace {

void SetContext(lua_State* L, Context* context) {
  *reinterpret_cast<Context**>(reinterpret_cast<char*>(L) - LUA_EXTRASPACE) = context;
}

// Where the script gives the VM a count hook: ends slices of loops that make
// no host call.
void CheckHook(lua_State* L, lua_Debug*) {
  Context& context = ContextOf(L);
  if (L != context.script || !lua_isyieldable(L)) return;
  context.reason = YieldReason::kCheck;
  lua_yield(L, 0);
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
  SetArguments(L, context);
}

// The error object of a failed chunk or coroutine as one line of text.
std::string ErrorText(lua_State* L) {
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string message(text, length);
    for (char& c : message) {
      if (c == '\n') c = ' ';
    }
    return message;
  }
  return std::string("script error (error object is a ") + luaL_typename(L, -1) + " value)";
}

}  // namespace

ScriptRunner::ScriptRunner(Simulator& simulator, std::string path, std::vector<std::string> arguments)
    : context_(std::make_unique<Context>(simulator, std::move(path), std::move(arguments))) {
  lua_State* L = luaL_newstate();
  context_->state = L;
  SetContext(L, context_.get());
  luaL_openlibs(L);
}

ScriptRunner::~ScriptRunner() { lua_close(context_->state); }

bool ScriptRunner::Load() {
  lua_State* L = context_->state;
  RegisterApi(L, *context_);
  if (luaL_loadfilex(L, context_->path.c_str(), "t") != LUA_OK) {
    context_->error = ErrorText(L);
    lua_pop(L, 1);
    context_->over = true;
    return false;
  }
  lua_State* script = lua_newthread(L);
  lua_setfield(L, LUA_REGISTRYINDEX, "agsi-host script");  // keeps the coroutine alive
  lua_xmove(L, script, 1);
  lua_sethook(script, CheckHook, LUA_MASKCOUNT, kInstructionsPerCheck);
  context_->script = script;
  return true;
}

void ScriptRunner::SetMenuSelector(std::function<void(MenuEntry*)> select) {
  context_->selectEntry = std::move(select);
}

void ScriptRunner::SetClockFrequency(uint64_t hz) { context_->clockHz = hz; }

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
  const auto deadline = std::chrono::steady_clock::now() + slice;
  context.stepping = stepping;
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
      context.error = ErrorText(context.script);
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
