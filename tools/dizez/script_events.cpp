// Events in Lua: each event of a placed control has a host handler that,
// when the event fires, looks up the global function <control>_<event> and
// calls it under lua_pcall with one argument e whose fields are the event's
// parameters; assigning a field is the by-reference write. A failing
// function becomes an exception the host keeps and reports after the
// property set that fired the event.

#include <memory>
#include <utility>

#include "common/ascii.h"
#include "script_state.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr char kEventArgsType[] = "dizez.EventArgs";
constexpr int kDispatchSlots = 4;
constexpr char kEventSeparator = '_';

struct ArgsBox {
  EventArgs* args;  // null once the handler has returned
};

// The name of the global that handles one event of one control, kept as a
// Lua string in the registry, so that a dispatch pushes it without making
// and hashing it again. Made again when the control has been renamed.
struct HandlerName {
  std::string controlName;  // the control's name when the string was made
  int ref = LUA_NOREF;      // the string, in the registry
};

// One handler call in progress, handed to CallHandler.
struct EventCall {
  EventArgs* args;
  int nameRef;              // the handler's name in the registry, or LUA_NOREF:
  std::string function;     // then its name, made for this call
  int madeRef = LUA_NOREF;  // the registry reference CallHandler made for it
  int anchor = LUA_NOREF;   // registry reference that keeps e alive until detached
};

// The parameter named name (any case), or Count() when there is none.
size_t IndexOf(const EventArgs& args, const std::string& name) {
  for (size_t i = 0; i < args.Count(); ++i) {
    if (ascii::EqualFolded(args.Name(i), name)) return i;
  }
  return args.Count();
}

EventArgs* CheckArgs(lua_State* lua) {
  auto* box = static_cast<ArgsBox*>(luaL_checkudata(lua, 1, kEventArgsType));
  if (box->args == nullptr) {
    luaL_error(lua, "the arguments of an event can be used only while its handler runs");
  }
  return box->args;
}

int ArgsIndex(lua_State* lua) {
  EventArgs* args = CheckArgs(lua);
  return PushField(lua, [args](const std::string& name) -> Value {
    const size_t index = IndexOf(*args, name);
    if (index < args->Count() && args->IsString(index)) return args->GetString(name);
    return args->GetInteger(name);  // throws for an unknown name
  });
}

int ArgsNewIndex(lua_State* lua) {
  EventArgs* args = CheckArgs(lua);
  const bool ok = SetField(lua, [&](const std::string& name) {
    const size_t index = IndexOf(*args, name);
    const Value value = ValueFromLua(lua, 3, args->EventName(), name);
    if (index < args->Count() && args->IsString(index)) {
      const auto* text = std::get_if<std::string>(&value);
      if (text == nullptr)
        throw Failure(QualifiedName(args->EventName(), name) + " takes a string");
      args->SetString(name, *text);
    } else {
      const auto* number = std::get_if<int64_t>(&value);
      if (index < args->Count() && number == nullptr) {
        throw Failure(QualifiedName(args->EventName(), name) + " takes an integer");
      }
      args->SetInteger(name, number != nullptr ? *number : 0);  // throws for an unknown name
    }
  });
  if (!ok) return RaiseFailure(lua, StateOf(lua));
  return 0;
}

// Runs under lua_pcall: looks the handler function up and calls it. The
// look-up is raw, so that a metatable on the globals (a strict mode that
// refuses unknown names) is not asked about events the script leaves alone.
int CallHandler(lua_State* lua) {
  auto* call = static_cast<EventCall*>(lua_touserdata(lua, 1));
  lua_pushglobaltable(lua);
  if (call->nameRef != LUA_NOREF) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, call->nameRef);
  } else {
    lua_pushlstring(lua, call->function.data(), call->function.size());
    lua_pushvalue(lua, -1);
    call->madeRef = luaL_ref(lua, LUA_REGISTRYINDEX);
  }
  if (lua_rawget(lua, -2) != LUA_TFUNCTION) return 0;
  auto* box = static_cast<ArgsBox*>(lua_newuserdatauv(lua, sizeof(ArgsBox), 0));
  box->args = call->args;
  luaL_setmetatable(lua, kEventArgsType);
  lua_pushvalue(lua, -1);
  call->anchor = luaL_ref(lua, LUA_REGISTRYINDEX);
  lua_call(lua, 1, 0);
  return 0;
}

// Whether the global named by the registry's string at nameRef is a
// function now: raw look-ups that make nothing and call nothing, so that an
// event the script leaves alone costs no protected call.
bool HasHandler(lua_State* lua, int nameRef) {
  lua_pushglobaltable(lua);
  lua_rawgeti(lua, LUA_REGISTRYINDEX, nameRef);
  const bool has = lua_rawget(lua, -2) == LUA_TFUNCTION;
  lua_pop(lua, 2);
  return has;
}

// Cuts e off from the arguments, which end with the handler.
void Detach(lua_State* lua, EventCall& call) {
  if (call.anchor == LUA_NOREF) return;
  lua_rawgeti(lua, LUA_REGISTRYINDEX, call.anchor);
  if (auto* box = static_cast<ArgsBox*>(lua_touserdata(lua, -1))) box->args = nullptr;
  lua_pop(lua, 1);
  luaL_unref(lua, LUA_REGISTRYINDEX, call.anchor);
  call.anchor = LUA_NOREF;
}

// Calls the script's function for the event, found by name (made now when
// the name is not kept, or was kept for a former name of the control).
[[gnu::noinline]] void CallFunction(ScriptState& state, lua_State* lua, Control& control,
                                    const std::string& event, EventArgs& args, HandlerName& name,
                                    bool named) {
  // A handler may rename the control: the name made is the one fired under.
  std::string firedAs = named ? std::string() : control.Name();
  const int top = lua_gettop(lua);
  EventCall call{&args, named ? name.ref : LUA_NOREF,
                 named ? std::string() : firedAs + kEventSeparator + event};
  lua_pushcfunction(lua, CallHandler);
  lua_pushlightuserdata(lua, &call);
  const int status = lua_pcall(lua, 1, 0, 0);
  if (call.madeRef != LUA_NOREF) {
    luaL_unref(lua, LUA_REGISTRYINDEX, name.ref);
    name.ref = call.madeRef;
    name.controlName = std::move(firedAs);
  }
  Detach(lua, call);
  if (status == LUA_OK) return;
  std::string message = ErrorObjectText(lua, "");
  lua_settop(lua, top);
  if (state.exitRequested) message = "os.exit";  // passed on by the property set
  throw Failure(message);
}

// Calls the script's function for the event, if it has one now: a function
// defined by an earlier handler of the same pass is found. An event the
// script leaves alone, the usual case, costs a look-up of its kept name.
void DispatchEvent(ScriptState& state, Control& control, const std::string& event, EventArgs& args,
                   HandlerName& name) {
  // The handler runs on the thread (a coroutine, say) whose set fired it.
  lua_State* lua = state.running != nullptr ? state.running : state.lua;
  if (state.exitRequested) return;  // the script is on its way out
  const bool named = name.ref != LUA_NOREF && name.controlName == control.Name();
  if (!lua_checkstack(lua, kDispatchSlots)) throw Failure("the script's stack is full");
  if (named && !HasHandler(lua, name.ref)) return;
  CallFunction(state, lua, control, event, args, name, named);
}

}  // namespace

void RegisterEventArgsType(lua_State* lua) {
  luaL_newmetatable(lua, kEventArgsType);
  const luaL_Reg methods[] = {
      {"__index", ArgsIndex}, {"__newindex", ArgsNewIndex}, {nullptr, nullptr}};
  luaL_setfuncs(lua, methods, 0);
  lua_pop(lua, 1);
}

void BindEvents(ScriptState& state, Control& control) {
  ScriptState* owner = &state;
  for (const EventInfo& event : control.Events()) {
    auto handler = std::make_shared<HandlerName>();
    control.OnEvent(event.name,
                    [owner, name = event.name, handler](Control& fired, EventArgs& args) {
                      DispatchEvent(*owner, fired, name, args, *handler);
                    });
  }
}

void UnbindEvents(ScriptState& state) noexcept {
  for (const auto& entry : state.globals) {
    Control* control = entry.first;
    Attempt(state, [&] {
      for (const EventInfo& event : control->Events()) control->OnEvent(event.name, nullptr);
    });
  }
}

}  // namespace dizez::tool
