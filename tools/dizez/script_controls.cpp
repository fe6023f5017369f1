// Controls in Lua: a userdata per control whose fields are the control's
// properties (read and set through the host, with its conversions and access
// rules), globals by control name, and AddControl.
#include <cstdio>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "nearest.h"
#include "script_state.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr char kControlType[] = "dizez.Control";
// The registry table that maps a control (light userdata) to its userdata.
constexpr char kControlsKey[] = "dizez.controls";
// The standard property whose set renames a control.
constexpr std::string_view kNameProperty = "Name";

struct ControlBox {
  const ScriptState* owner;  // the state whose control this is
  Control* control;
};

// The userdata at index 1 as a control's when it is not one of this state's
// own boxes at first sight: by its metatable, compared by address with the
// control type's (the state keeps it; a table never moves and the registry
// keeps this one alive), else as luaL_checkudata finds the type by its name
// (which raises the error for anything else).
[[gnu::noinline]] ControlBox* CheckOtherBox(lua_State* lua, const ScriptState& state) {
  if (void* box = lua_touserdata(lua, 1); box != nullptr && lua_getmetatable(lua, 1)) {
    const bool ours = lua_topointer(lua, -1) == state.controlMetatable;
    lua_pop(lua, 1);
    if (ours) return static_cast<ControlBox*>(box);
  }
  return static_cast<ControlBox*>(luaL_checkudata(lua, 1, kControlType));
}

// The userdata at index 1 as a control's. A userdata of a control's size
// that starts with the state's address is one: nothing else in the state
// holds that address. That, and the metatable after it, are far cheaper
// than finding the type by its name.
// speed: whole_comma_log_only_vs_lean_lua
ControlBox* CheckBox(lua_State* lua, const ScriptState& state) {
  // (A light userdata has no length; a string or table, no block.)
  if (auto* box = static_cast<ControlBox*>(lua_touserdata(lua, 1));
      box != nullptr && lua_rawlen(lua, 1) == sizeof(ControlBox) && box->owner == &state) {
    return box;
  }
  return CheckOtherBox(lua, state);
}

Control* CheckControl(lua_State* lua, const ScriptState& state) {
  return CheckBox(lua, state)->control;
}

std::string Describe(lua_State* lua, int index) {
  char number[64];
  std::snprintf(number, sizeof number, "%.14g", lua_tonumber(lua, index));
  return number;
}

// A name the control has no property of, named again with the property
// meant (" (did you mean ErrorNumber?)") when one is near it.
[[noreturn, gnu::noinline]] void ThrowWithTheNearest(const Error& error, const Control& control,
                                                     const std::string& name) {
  std::vector<std::string> names;
  for (const PropertyInfo& property : control.Properties()) names.push_back(property.name);
  throw Error(error.kind(), error.what() + DidYouMean(name, names));
}

int ControlIndex(lua_State* lua) {
  Control* control = CheckControl(lua, StateOf(lua));
  return PushField(lua, [control](const std::string& name) {
    try {
      return control->Get(name);
    } catch (const Error& error) {
      if (error.kind() != ErrorKind::UnknownProperty) throw;
      ThrowWithTheNearest(error, *control, name);
    }
  });
}

// The set runs on this thread: the handlers it fires run there too.
class RunningSet {
 public:
  RunningSet(ScriptState& state, lua_State* lua)
      : state_(state), outer_(std::exchange(state.running, lua)) {}
  ~RunningSet() { state_.running = outer_; }
  RunningSet(const RunningSet&) = delete;
  RunningSet& operator=(const RunningSet&) = delete;

 private:
  ScriptState& state_;
  lua_State* outer_;
};

// A set's text value: the state's kept one, whose buffer the next text of
// the same size or less reuses, unless an enclosing set (whose handler runs
// this one) is still using it or the text is long (its buffer is not kept).
// speed: whole_comma_log_only_vs_lean_lua
class SetText {
 public:
  static constexpr size_t kKeptLength = 4096;

  SetText(ScriptState& state, const char* text, size_t length) : state_(state) {
    if (!state.setTextInUse && length <= kKeptLength) {
      state.setTextInUse = kept_ = true;
      std::get<std::string>(state.setText).assign(text, length);
    } else {
      own_.emplace<std::string>(text, length);
    }
  }
  ~SetText() {
    if (kept_) state_.setTextInUse = false;
  }
  SetText(const SetText&) = delete;
  SetText& operator=(const SetText&) = delete;
  const Value& value() const { return kept_ ? state_.setText : own_; }

 private:
  ScriptState& state_;
  bool kept_ = false;
  Value own_;
};

// Sets the property of that name (the host finds names it was given
// lately at once). Throws Error (UnknownProperty, with the name meant).
void SetNamed(Control& control, const std::string& name, const Value& value) {
  try {
    control.Set(name, value);
  } catch (const Error& error) {
    if (error.kind() != ErrorKind::UnknownProperty) throw;
    ThrowWithTheNearest(error, control, name);
  }
}

int ControlNewIndex(lua_State* lua) {
  ScriptState& state = StateOf(lua);
  Control* control = CheckControl(lua, state);
  size_t length = 0;
  const char* key = lua_tolstring(lua, 2, &length);
  if (key == nullptr) key = luaL_checklstring(lua, 2, &length);  // raises the error
  const std::string_view name(key, length);
  // The value is taken before the property is found, so that a value of no
  // host kind is the error even for a name the control does not have.
  const bool ok = Attempt(state, [&] {
    const RunningSet running(state, lua);
    const std::string property(key, length);
    const int type = lua_type(lua, 3);
    int integral = 0;
    const lua_Integer number = type == LUA_TNUMBER ? lua_tointegerx(lua, 3, &integral) : 0;
    if (type == LUA_TSTRING) {
      size_t textLength = 0;
      const char* text = lua_tolstring(lua, 3, &textLength);
      const SetText value(state, text, textLength);
      SetNamed(*control, property, value.value());
    } else if (integral) {
      SetNamed(*control, property, Value(static_cast<int64_t>(number)));
    } else {
      SetNamed(*control, property, ValueFromLua(lua, 3, control->Name(), name));
    }
  });
  const bool failed = TakeFaceError(state, !ok);
  if (state.exitRequested) return RaiseExit(lua);
  if (failed) return RaiseFailure(lua, state);
  // Only a set of its own Name renames a control; a handler that renames
  // another does so through a set of that one.
  if (ascii::EqualFolded(name, kNameProperty)) BindControlGlobal(lua, state, control);
  return 0;
}

int ControlToString(lua_State* lua) {
  Control* control = CheckControl(lua, StateOf(lua));
  lua_pushfstring(lua, "%s (%s)", control->Name().c_str(), control->ClassName().c_str());
  return 1;
}

}  // namespace

std::string QualifiedName(const std::string& owner, std::string_view name) {
  return Shortened(owner) + "." + Shortened(name);
}

Value ValueFromLua(lua_State* lua, int index, const std::string& owner, std::string_view name) {
  switch (lua_type(lua, index)) {
    case LUA_TBOOLEAN:
      return lua_toboolean(lua, index) != 0;
    case LUA_TNUMBER: {
      int integral = 0;
      const lua_Integer number = lua_tointegerx(lua, index, &integral);
      if (!integral) {
        throw Failure(QualifiedName(owner, name) + " takes integers, not " + Describe(lua, index));
      }
      return static_cast<int64_t>(number);
    }
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(lua, index, &length);
      return std::string(text, length);
    }
    default:
      throw Failure(QualifiedName(owner, name) + " cannot take a " + luaL_typename(lua, index) +
                    " value");
  }
}

void PushValue(lua_State* lua, const Value& value) {
  if (const auto* flag = std::get_if<bool>(&value)) {
    lua_pushboolean(lua, *flag ? 1 : 0);
  } else if (const auto* number = std::get_if<int64_t>(&value)) {
    lua_pushinteger(lua, static_cast<lua_Integer>(*number));
  } else {
    const std::string& text = std::get<std::string>(value);
    lua_pushlstring(lua, text.data(), text.size());
  }
}

void RegisterControlType(lua_State* lua) {
  luaL_newmetatable(lua, kControlType);
  StateOf(lua).controlMetatable = lua_topointer(lua, -1);
  const luaL_Reg methods[] = {{"__index", ControlIndex},
                              {"__newindex", ControlNewIndex},
                              {"__tostring", ControlToString},
                              {nullptr, nullptr}};
  luaL_setfuncs(lua, methods, 0);
  lua_pop(lua, 1);
  lua_newtable(lua);
  lua_setfield(lua, LUA_REGISTRYINDEX, kControlsKey);
}

void PushControl(lua_State* lua, Control* control) {
  lua_getfield(lua, LUA_REGISTRYINDEX, kControlsKey);
  if (lua_rawgetp(lua, -1, control) == LUA_TNIL) {
    lua_pop(lua, 1);
    auto* box = static_cast<ControlBox*>(lua_newuserdatauv(lua, sizeof(ControlBox), 0));
    *box = ControlBox{&StateOf(lua), control};
    luaL_setmetatable(lua, kControlType);
    lua_pushvalue(lua, -1);
    lua_rawsetp(lua, -3, control);
  }
  lua_remove(lua, -2);
}

namespace {

void BindGlobal(lua_State* lua, Control* control, std::string& bound) {
  const std::string& name = control->Name();
  if (name == bound) return;
  if (!bound.empty()) {
    lua_pushglobaltable(lua);
    lua_pushlstring(lua, bound.data(), bound.size());
    lua_rawget(lua, -2);
    PushControl(lua, control);
    const bool stillOurs = lua_rawequal(lua, -1, -2) != 0;
    lua_pop(lua, 2);
    if (stillOurs) {
      lua_pushlstring(lua, bound.data(), bound.size());
      lua_pushnil(lua);
      lua_rawset(lua, -3);
    }
    lua_pop(lua, 1);
  }
  PushControl(lua, control);
  lua_setglobal(lua, name.c_str());
  bound = name;
}

}  // namespace

void BindControlGlobals(lua_State* lua, ScriptState& state) {
  for (auto& [control, bound] : state.globals) BindGlobal(lua, control, bound);
}

void BindControlGlobal(lua_State* lua, ScriptState& state, Control* control) {
  const auto found = state.globals.find(control);
  if (found != state.globals.end()) BindGlobal(lua, control, found->second);
}

int AddControlFunction(lua_State* lua) {
  size_t classLength = 0;
  const char* className = luaL_checklstring(lua, 1, &classLength);
  size_t nameLength = 0;
  const char* name = luaL_optlstring(lua, 2, "", &nameLength);
  ScriptState& state = StateOf(lua);
  Control* placed = nullptr;
  lua_State* const outer = std::exchange(state.running, lua);
  const bool ok = Attempt(state, [&] {
    placed =
        &state.form->AddControl(std::string(className, classLength), std::string(name, nameLength));
    state.globals.emplace(placed, std::string());
    BindEvents(state, *placed);
  });
  state.running = outer;
  const bool failed = TakeFaceError(state, !ok);
  if (state.exitRequested) return RaiseExit(lua);
  if (failed) return RaiseFailure(lua, state);
  BindControlGlobal(lua, state, placed);
  PushControl(lua, placed);
  return 1;
}

}  // namespace dizez::tool
