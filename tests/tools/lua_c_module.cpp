// A Lua C module as a script's author builds one: it links no Lua library,
// so its calls bind to the Lua of the program that loads it (for
// `dizez run`, the Lua the tool carries or links).
#include <lua.hpp>

namespace {

int Twice(lua_State* L) {
  lua_pushinteger(L, 2 * luaL_checkinteger(L, 1));
  return 1;
}

// Its arguments' texts joined, through the auxiliary library's buffer.
int Joined(lua_State* L) {
  const int count = lua_gettop(L);  // before the buffer takes a slot
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (int i = 1; i <= count; ++i) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, i, &length);
    luaL_addlstring(&buffer, text, length);
  }
  luaL_pushresult(&buffer);
  return 1;
}

const luaL_Reg kFunctions[] = {{"twice", Twice}, {"joined", Joined}, {nullptr, nullptr}};

}  // namespace

extern "C" __attribute__((visibility("default"))) int luaopen_lua_c_module(lua_State* L) {
  luaL_newlib(L, kFunctions);
  return 1;
}
