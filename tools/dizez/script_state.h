// The inner parts of the Lua host, shared by its source files.
//
// Crossing between Lua and C++: the Lua library is C, so a Lua error is a
// longjmp that must never pass a C++ frame holding objects with destructors.
// The C functions therefore run C++ work inside Attempt (which catches every
// exception and keeps its message in the state) and raise Lua errors only
// afterwards, with nothing but trivial locals alive; C++ code calls Lua only
// through lua_pcall.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dizez/host.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace dizez::tool {

struct ScriptState {
  lua_State* lua = nullptr;
  Form* form = nullptr;
  std::string scriptName;
  std::vector<std::string> args;
  // The global name each control is bound to, to follow renames; every
  // control here has a handler for each of its events.
  std::map<Control*, std::string> globals;
  // A property value read for Lua, kept here rather than in the C frame
  // that pushes it.
  Value value;
  // The text of a property set, kept here so that its buffer serves the
  // next set too; in use while a set of a text runs.
  Value setText{std::string()};
  bool setTextInUse = false;
  // The metatable of the control type (its address: only compared).
  const void* controlMetatable = nullptr;
  // The failure of the last Attempt, and whether its message already names
  // where it happened (a handler's error does).
  std::string failure;
  bool failureHasPosition = false;
  // The thread whose property set is running, for the handlers it fires.
  lua_State* running = nullptr;
  // Set by os.exit: the script stops with this code.
  bool exitRequested = false;
  int exitCode = 0;
  // Set by an interrupt (SIGINT): the script stops as by os.exit(130).
  bool interrupted = false;
  // The host's warnings not yet taken by Warnings().
  std::vector<std::string> warnings;
};

// The state whose address the Lua state keeps in its extra space.
inline ScriptState& StateOf(lua_State* lua) {
  return **static_cast<ScriptState**>(lua_getextraspace(lua));
}

// Values (script_controls.cpp).
// The value at index for the property or argument name of owner; throws
// Failure naming both (shortened) when Lua's value has no host kind.
Value ValueFromLua(lua_State* lua, int index, const std::string& owner, std::string_view name);
// "owner.name" as an error quotes it.
std::string QualifiedName(const std::string& owner, std::string_view name);
void PushValue(lua_State* lua, const Value& value);

// Runs work, catching every exception into state.failure. work must not
// raise Lua errors (it calls only Lua functions that cannot fail).
template <class Work>
bool Attempt(ScriptState& state, Work&& work) noexcept {
  try {
    work();
    return true;
  } catch (const Error& error) {
    state.failure = error.what();
    state.failureHasPosition = error.kind() == ErrorKind::HandlerFailed;
  } catch (const std::exception& error) {
    state.failure = error.what();
    state.failureHasPosition = false;
  }
  return false;
}

// Raises state.failure as a Lua error, after the position of the calling Lua
// code unless the message has its own; os.exit's request goes on instead.
int RaiseFailure(lua_State* lua, ScriptState& state);
// Raises the request of os.exit again (an error object no script code reads).
int RaiseExit(lua_State* lua);

// The field accesses of a userdata type, for its __index and __newindex:
// the field's name is the string at index 2. PushField pushes the value
// that read(name) gives and returns 1, or raises read's failure; SetField
// runs write(name) and answers whether it succeeded (state.failure tells
// why not). The work runs under Attempt: it may throw, but must not raise
// Lua errors.
template <class Read>
int PushField(lua_State* lua, Read&& read) {
  size_t length = 0;
  const char* key = luaL_checklstring(lua, 2, &length);
  ScriptState& state = StateOf(lua);
  const bool ok = Attempt(state, [&] { state.value = read(std::string(key, length)); });
  if (!ok) return RaiseFailure(lua, state);
  PushValue(lua, state.value);
  return 1;
}

template <class Write>
bool SetField(lua_State* lua, Write&& write) {
  size_t length = 0;
  const char* key = luaL_checklstring(lua, 2, &length);
  return Attempt(StateOf(lua), [&] { write(std::string(key, length)); });
}

// The text of the error object on top of the stack; an object that is not
// a string is told as "(error object is a <type> value)", after prefix.
std::string ErrorObjectText(lua_State* lua, const std::string& prefix);

// After a host call: takes the scripted face's error, if any, into
// state.failure unless the call already failed (the first failure wins: a
// handler's error comes before the box its pass showed). True when the
// call has failed either way.
bool TakeFaceWaitingError(ScriptState& state, bool callFailed) noexcept;
inline bool TakeFaceError(ScriptState& state, bool callFailed) noexcept {
  // Asked after every set: the usual answer, no error waiting, at once.
  if (!UserInterfaceErrorWaiting()) return callFailed;
  return TakeFaceWaitingError(state, callFailed);
}

// Controls (script_controls.cpp).
void RegisterControlType(lua_State* lua);
void PushControl(lua_State* lua, Control* control);
// Makes every control a global under its current name, dropping the global
// of a former name that still refers to it.
void BindControlGlobals(lua_State* lua, ScriptState& state);
// The same for one control.
void BindControlGlobal(lua_State* lua, ScriptState& state, Control* control);
int AddControlFunction(lua_State* lua);

// Warns of global functions named <control>_<name> where the control has
// no such event: the host never calls them (script_warnings.cpp).
void WarnUnusedHandlers(ScriptState& state);

// Events (script_events.cpp).
void RegisterEventArgsType(lua_State* lua);
// Gives the host a handler for each event of control, which calls the
// script's function <control>_<event> when the event fires. Throws Error.
void BindEvents(ScriptState& state, Control& control);
// Takes the handlers away from every control of state.globals, so that none
// calls into a closed state.
void UnbindEvents(ScriptState& state) noexcept;

}  // namespace dizez::tool
