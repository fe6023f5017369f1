// Handlers that are never called: a global function named <control>_<name>
// where the control has no event <name> (a misspelt ErrorTrap, say).
#include <algorithm>
#include <vector>

#include "common/ascii.h"
#include "nearest.h"
#include "script_state.h"
#include "tool_error.h"
#include "warnings.h"

namespace dizez::tool {
// Compares the script's global functions with the handler names the form's controls can fire, and
// warns of those that start like a handler but match none. The names are gathered first under
// Attempt, then the globals table is walked raw, and the warnings come last, when the Lua stack is
// back as it was.
void WarnUnusedHandlers(ScriptState& state) {
  lua_State* lua = state.lua;
  struct Bound {
    std::string name;                 // the control's name
    std::vector<std::string> events;  // its handlers' names
  };
  std::vector<Bound> controls;
  std::vector<std::string> handlers;
  const bool listed = Attempt(state, [&] {
    for (Control* control : state.form->Controls()) {
      Bound bound{control->Name(), {}};
      for (const EventInfo& event : control->Events()) {
        bound.events.push_back(control->Name() + "_" + event.name);
        handlers.push_back(bound.events.back());
      }
      controls.push_back(std::move(bound));
    }
  });
  // Three slots hold the globals table, a key and its value; without them or the names, the check
  // is silently dropped.
  if (!listed || !lua_checkstack(lua, 3)) return;
  std::vector<std::string> unused;
  lua_pushglobaltable(lua);
  lua_pushnil(lua);
  while (lua_next(lua, -2) != 0) {
    // The key's type is tested first because lua_tolstring would turn a number key into a string
    // in place and confuse lua_next.
    if (lua_type(lua, -2) == LUA_TSTRING && lua_type(lua, -1) == LUA_TFUNCTION) {
      size_t length = 0;
      const char* key = lua_tolstring(lua, -2, &length);
      const std::string name(key, length);
      for (const Bound& control : controls) {
        // The prefix ignores case but the full name must match exactly: for a control Btn,
        // btn_Click gets past here, differs from Btn_Click and is reported.
        if (!ascii::StartsWithFolded(name, control.name + "_")) continue;
        bool used = false;
        for (const std::string& handler : control.events) used = used || handler == name;
        if (!used) unused.push_back(name);
        break;
      }
    }
    // Drops the value only; lua_next needs the key to go on.
    lua_pop(lua, 1);
  }
  lua_pop(lua, 1);
  // Lua's table order is unspecified, so sorting keeps the warnings in a stable order.
  std::sort(unused.begin(), unused.end());
  for (const std::string& name : unused) {
    Warn(Shortened(name) + " is never called: no control event has that name" +
         DidYouMean(name, handlers));
  }
}

}  // namespace dizez::tool
