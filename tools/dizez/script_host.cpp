// The Lua state of `dizez run`: its globals, the script's arguments, the
// protected run of the script, and how it ends (its end, an error, os.exit).
#include "script_host.h"

#include <cstdlib>

#include "script_state.h"
#include "tool_error.h"
#include "warnings.h"
#include "win/desktop.h"

extern "C" {
#include <lualib.h>
}

namespace dizez::tool {
namespace {

// The error object of os.exit: the address of this marker.
char g_exitMarker;

// The values of an ErrorTrap handler's e.ErrorAction.
struct ActionConstant {
  const char* name;
  lua_Integer value;
};
constexpr ActionConstant kActions[] = {
    {"ActionCancel", 0}, {"ActionDefault", 1}, {"ActionLogOnly", 2}, {"ActionNoLog", 3}};
// The message box's answers, as ErrorBoxResponse holds them.
constexpr ActionConstant kAnswers[] = {{"IDOK", win::IDOK},         {"IDCANCEL", win::IDCANCEL},
                                       {"IDABORT", win::IDABORT},   {"IDRETRY", win::IDRETRY},
                                       {"IDIGNORE", win::IDIGNORE}, {"IDYES", win::IDYES},
                                       {"IDNO", win::IDNO}};

// os.exit([code]): ends the script with code (true 0, false 1, default 0)
// by unwinding through the host like an error, so that everything closes.
int ExitFunction(lua_State* lua) {
  ScriptState& state = StateOf(lua);
  if (lua_isboolean(lua, 1)) {
    state.exitCode = lua_toboolean(lua, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
  } else {
    state.exitCode = static_cast<int>(luaL_optinteger(lua, 1, EXIT_SUCCESS));
  }
  state.exitRequested = true;
  return RaiseExit(lua);
}

// Warnings(): the warnings of lost work (a log entry not written, a table
// not read, a nested pass refused) given since the last call, in order, as
// standard error shows them without "dizez: warning: "; taken, so that the
// next call gives only newer ones. --quiet does not change them.
int WarningsFunction(lua_State* lua) {
  ScriptState& state = StateOf(lua);
  lua_createtable(lua, static_cast<int>(state.warnings.size()), 0);
  for (size_t i = 0; i < state.warnings.size(); ++i) {
    lua_pushlstring(lua, state.warnings[i].data(), state.warnings[i].size());
    lua_rawseti(lua, -2, static_cast<lua_Integer>(i + 1));
  }
  state.warnings.clear();
  return 1;
}

// The hook that an interrupt sets: stops the script where it is.
void InterruptHook(lua_State* lua, lua_Debug*) {
  lua_sethook(lua, nullptr, 0, 0);
  ScriptState& state = StateOf(lua);
  state.interrupted = true;
  state.exitRequested = true;
  state.exitCode = 130;
  RaiseExit(lua);
}

// Runs under lua_pcall: sets up the globals, then loads and runs the script.
int Main(lua_State* lua) {
  ScriptState& state = StateOf(lua);
  luaL_openlibs(lua);
  RegisterControlType(lua);
  RegisterEventArgsType(lua);
  lua_getglobal(lua, "os");
  lua_pushcfunction(lua, ExitFunction);
  lua_setfield(lua, -2, "exit");
  lua_pop(lua, 1);
  lua_pushcfunction(lua, AddControlFunction);
  lua_setglobal(lua, "AddControl");
  for (const ActionConstant& constant : kActions) {
    lua_pushinteger(lua, constant.value);
    lua_setglobal(lua, constant.name);
  }
  for (const ActionConstant& constant : kAnswers) {
    lua_pushinteger(lua, constant.value);
    lua_setglobal(lua, constant.name);
  }
  lua_pushcfunction(lua, WarningsFunction);
  lua_setglobal(lua, "Warnings");
  // arg[0] is the script, arg[1..n] its arguments, as the lua program has it.
  const int count = static_cast<int>(state.args.size());
  lua_createtable(lua, count, 1);
  lua_pushstring(lua, state.scriptName.c_str());
  lua_rawseti(lua, -2, 0);
  for (int i = 0; i < count; ++i) {
    lua_pushstring(lua, state.args[static_cast<size_t>(i)].c_str());
    lua_rawseti(lua, -2, i + 1);
  }
  lua_setglobal(lua, "arg");
  BindControlGlobals(lua, state);
  const bool bound = Attempt(state, [&] {
    for (const auto& entry : state.globals) BindEvents(state, *entry.first);
  });
  if (!bound) return RaiseFailure(lua, state);

  const char* file = state.scriptName == "-" ? nullptr : state.scriptName.c_str();  // stdin
  const int loaded = luaL_loadfile(lua, file);
  if (loaded == LUA_ERRFILE && file != nullptr) {
    // "cannot open NAME: reason": the name quoted as every error quotes it
    // (this block ends, and its string with it, before the error unwinds).
    size_t length = 0;
    const char* text = lua_tolstring(lua, -1, &length);
    std::string message(text, length);
    const size_t at = message.find(state.scriptName);
    if (at != std::string::npos) {
      message.replace(at, state.scriptName.size(), Shortened(state.scriptName));
    }
    lua_pop(lua, 1);
    lua_pushlstring(lua, message.data(), message.size());
  }
  if (loaded != LUA_OK) return lua_error(lua);
  luaL_checkstack(lua, count, "too many arguments for the script");
  for (int i = 0; i < count; ++i) lua_pushstring(lua, state.args[static_cast<size_t>(i)].c_str());
  lua_call(lua, count, 0);
  return 0;
}

}  // namespace

int RaiseFailure(lua_State* lua, ScriptState& state) {
  if (state.exitRequested) return RaiseExit(lua);
  if (state.failureHasPosition) {
    lua_pushstring(lua, "");
  } else {
    luaL_where(lua, 1);
  }
  lua_pushlstring(lua, state.failure.data(), state.failure.size());
  lua_concat(lua, 2);
  return lua_error(lua);
}

std::string ErrorObjectText(lua_State* lua, const std::string& prefix) {
  if (lua_type(lua, -1) == LUA_TSTRING) return lua_tostring(lua, -1);
  return prefix + "(error object is a " + luaL_typename(lua, -1) + " value)";
}

int RaiseExit(lua_State* lua) {
  lua_pushlightuserdata(lua, &g_exitMarker);
  return lua_error(lua);
}

bool TakeFaceWaitingError(ScriptState& state, bool callFailed) noexcept {
  std::string error;
  Attempt(state, [&] { error = TakeUserInterfaceError(); });
  if (callFailed || error.empty()) return callFailed;
  state.failure = std::move(error);
  state.failureHasPosition = false;
  return true;
}

ScriptHost::ScriptHost(Form& form, std::string scriptName, std::vector<std::string> args)
    : state_(std::make_unique<ScriptState>()) {
  state_->form = &form;
  state_->scriptName = std::move(scriptName);
  state_->args = std::move(args);
  for (Control* control : form.Controls()) state_->globals.emplace(control, std::string());
  state_->lua = luaL_newstate();
  if (state_->lua == nullptr) throw std::bad_alloc();
  *static_cast<ScriptState**>(lua_getextraspace(state_->lua)) = state_.get();
  // The host's warnings go to standard error as before, and are kept for
  // the script's Warnings().
  ScriptState* state = state_.get();
  SetWarningHandler([state](const std::string& text) {
    state->warnings.push_back(text);
    Warn(text);
  });
}

ScriptHost::~ScriptHost() {
  WarnForTheHost();
  // The host keeps the handlers; none may call into a closed state.
  UnbindEvents(*state_);
  lua_close(state_->lua);
}

void ScriptHost::Interrupt() {
  // As the lua program does: a hook that runs at the next instruction.
  lua_sethook(state_->lua, InterruptHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT,
              1);
}

ScriptOutcome ScriptHost::Run() {
  lua_State* lua = state_->lua;
  lua_pushcfunction(lua, Main);
  const int status = lua_pcall(lua, 0, 0, 0);
  ScriptOutcome outcome;
  outcome.interrupted = state_->interrupted;
  if (!state_->interrupted) WarnUnusedHandlers(*state_);
  if (status != LUA_OK) {
    if (state_->exitRequested) {
      outcome.exitCode = state_->exitCode;
    } else {
      outcome.exitCode = EXIT_FAILURE;
      outcome.message = ErrorObjectText(lua, state_->scriptName + ": ");
    }
    lua_pop(lua, 1);
  }
  return outcome;
}

}  // namespace dizez::tool
