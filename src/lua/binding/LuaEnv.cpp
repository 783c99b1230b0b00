/*
 * Creates a Lua state, sets it up and runs chunks in it, turning script errors into results or log
 * entries. The constructor ties the state to a shared LuaEnvCore and finishes the setup under
 * LuaErrors::Protected. Later work asks the core's CallState() for its thread, so a call made from
 * a running script of this environment continues on that script's thread. DoString loads, calls
 * and converts in turn, and a failure at any stage ends up in its LuaCallResult. Global access
 * goes through a table handle from Globals, and Tick releases the references of dropped handles.
 */
#include "src/lua/binding/LuaEnv.h"

#include <new>
#include <stdexcept>

#include "engine/log/Debug.h"
#include "engine/reflect/ReflectError.h"
#include "src/core/Logger.h"
#include "src/lua/binding/LuaClassExport.h"
#include "src/lua/binding/LuaConvert.h"
#include "src/lua/binding/LuaEnvCore.h"
#include "src/lua/binding/LuaErrors.h"

using engine::ReflectError;
using engine::Value;

namespace {

// Lua calls this for an error raised outside any protected call and aborts the process once it
// returns, so this is the last chance to log the message.
int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  engine::Debug::LogError(std::string("Lua panic: ") + (message ? message : "(no message)"));
  return 0;
}

// The searcher `require` consults after package.preload: the script loaders.
int Searcher(lua_State* L) {
  LuaEnvCore* core = LuaEnvCore::From(L);
  if (!core || lua_type(L, 1) != LUA_TSTRING) {
    lua_pushliteral(L, "\n\tno script loader");
    return 1;
  }
  size_t len = 0;
  const char* s = lua_tolstring(L, 1, &len);
  std::string name(s, len);
  // By index, and by copy: a loader may add loaders.
  for (size_t i = 0; i < core->loaders().size(); ++i) {
    LuaEnvCore::Loader loader = core->loaders()[i];
    // Each loader gets a fresh copy of the module name, so a path rewritten by one that then
    // declines doesn't reach the next.
    std::string path = name;
    std::optional<std::string> text = loader(path);
    if (!text) continue;
    std::string chunk = "@" + path;
    // Text that doesn't compile ends the search with an error instead of falling through to later
    // loaders, which could hide the mistake.
    if (luaL_loadbuffer(L, text->data(), text->size(), chunk.c_str()) != LUA_OK) {
      std::string error = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "?";
      lua_pop(L, 1);
      throw ReflectError("error loading module '" + name + "' from '" + path + "':\n\t" + error);
    }
    // A function plus one extra value tells `require` that the module was found; it calls the
    // function with the module name and this path. A lone string, as below, only adds to its "not
    // found" message.
    lua_pushlstring(L, path.data(), path.size());
    return 2;
  }
  std::string message = "\n\tno script loader has '" + name + "'";
  lua_pushlstring(L, message.data(), message.size());
  return 1;
}

// Weak values let the collector drop an entry once no script holds the userdata, so the cache
// itself keeps nothing alive. Returns the table's registry reference.
int NewWeakTable(lua_State* L) {
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void InstallSearcher(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  lua_getfield(L, -1, "package");
  lua_getfield(L, -1, "searchers");
  int searchers = lua_gettop(L);
  if (lua_type(L, searchers) != LUA_TTABLE) throw std::runtime_error("package.searchers is missing");
  lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, searchers));
  // Moves from the top down so that nothing is overwritten: with four searchers, 4 goes to 5, 3 to
  // 4 and 2 to 3, which frees slot 2 right behind package.preload.
  for (lua_Integer i = n; i >= 2; --i) {
    lua_rawgeti(L, searchers, i);
    lua_rawseti(L, searchers, i + 1);
  }
  lua_pushcfunction(L, &LuaErrors::Function<&Searcher>);
  lua_rawseti(L, searchers, 2);
  lua_pop(L, 3);
}

}  // namespace

LuaEnv::LuaEnv() {
  lua_State* L = luaL_newstate();
  if (!L) throw std::bad_alloc();
  lua_atpanic(L, &Panic);
  core_ = std::make_shared<LuaEnvCore>(L);
  auto setup = [this](lua_State* s) {
    // Must come first: InstallSearcher looks up package.searchers, which exists only after the
    // libraries are open.
    luaL_openlibs(s);
    core_->objectCache = NewWeakTable(s);
    core_->instanceCache = NewWeakTable(s);
    core_->SetExporter(std::make_unique<LuaClassExport>(s));
    InstallSearcher(s);
  };
  std::string error;
  if (!LuaErrors::Protected(L, setup, &error)) throw std::runtime_error("creating the Lua environment: " + error);
  Logger::SetStackTraceSource(&LuaErrors::CurrentTraceback);
}

// Closes explicitly, because handles that outlive this object still share the core and would
// otherwise keep the state open.
LuaEnv::~LuaEnv() { core_->Close(); }

lua_State* LuaEnv::state() const { return core_->main(); }

LuaCallResult LuaEnv::DoString(std::string_view text, std::string_view chunkName, const LuaTable& env) {
  // Held for the call: the script may destroy this LuaEnv while it runs.
  std::shared_ptr<LuaEnvCore> core = core_;
  LuaCallResult result;
  if (!core->alive()) {
    result.ok = false;
    result.error.message = core->closed() ? "the Lua environment is closed" : "the Lua environment has been replaced";
    return result;
  }
  lua_State* L = core->CallState();
  // The thread may already hold values of a running script, so this height marks where the chunk's
  // own results begin and what to restore afterwards.
  int top = lua_gettop(L);
  std::string name(chunkName);
  int status = LUA_OK;
  auto load = [&](lua_State* s) {
    status = luaL_loadbuffer(s, text.data(), text.size(), name.c_str());
    if (status == LUA_OK && env) {
      if (!env.Push(s)) throw ReflectError("the environment table belongs to another Lua environment");
      // Upvalue 1 of a loaded chunk is its _ENV. lua_setupvalue pops the table only on success; a
      // chunk without upvalues leaves it there to be popped by hand.
      if (!lua_setupvalue(s, -2, 1)) lua_pop(s, 1);
    }
  };
  std::string loadError;
  if (!LuaErrors::Protected(L, load, &loadError)) {
    result.ok = false;
    result.error.message = loadError;
    return result;
  }
  if (status != LUA_OK) {
    result.ok = false;
    result.error.message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error loading the chunk";
    lua_settop(L, top);
    return result;
  }
  if (!LuaErrors::ProtectedCall(L, 0, LUA_MULTRET, &result.error)) {
    result.ok = false;
    lua_settop(L, top);
    return result;
  }
  try {
    // With top at 2 and two results, this reads slots 3 and 4. If one can't cross, the handler
    // clears those already converted, so a failed result carries no values.
    for (int i = top + 1; i <= lua_gettop(L); ++i) result.values.push_back(LuaConvert::ToValue(L, i));
  } catch (const std::exception& e) {
    result.ok = false;
    result.values.clear();
    result.error.message = std::string("a result of the chunk can't cross: ") + e.what();
  }
  lua_settop(L, top);
  return result;
}

void LuaEnv::AddLoader(Loader loader) {
  if (loader) core_->loaders().push_back(std::move(loader));
}

void LuaEnv::RegisterModule(const std::string& name, lua_CFunction opener) {
  if (core_->closed() || !opener) return;
  lua_State* L = core_->CallState();
  auto reg = [&](lua_State* s) {
    luaL_getsubtable(s, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(s, opener);
    lua_setfield(s, -2, name.c_str());
    lua_pop(s, 1);
  };
  std::string error;
  if (!LuaErrors::Protected(L, reg, &error)) engine::Debug::LogError("registering Lua module " + name + ": " + error);
}

Value LuaEnv::GetGlobal(std::string_view name) const { return Globals().Get(name); }

bool LuaEnv::SetGlobal(std::string_view name, const Value& value) { return Globals().Set(name, value); }

LuaFunction LuaEnv::GetGlobalFunction(std::string_view name) const { return Globals().GetFunction(name); }

LuaTable LuaEnv::Globals() const {
  if (core_->closed()) return {};
  lua_State* L = core_->CallState();
  if (!lua_checkstack(L, 2)) return {};
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  LuaTable globals = LuaTable::FromStack(L, -1);
  lua_pop(L, 1);
  return globals;
}

LuaTable LuaEnv::NewTable() {
  if (core_->closed()) return {};
  lua_State* L = core_->CallState();
  auto make = [](lua_State* s) { lua_newtable(s); };
  // Allocating a table can raise a memory error, so it runs protected, whereas Globals only reads
  // an existing one.
  if (!LuaErrors::Protected(L, make, nullptr)) return {};
  LuaTable table = LuaTable::FromStack(L, -1);
  lua_pop(L, 1);
  return table;
}

void LuaEnv::Tick() {
  // Held for the call: a script finalizer may destroy this LuaEnv.
  std::shared_ptr<LuaEnvCore> core = core_;
  if (core->closed()) return;
  lua_State* L = core->CallState();
  // Released before the step, so that values kept only by dropped handles can already count as
  // garbage in it.
  core->ProcessReleases(L);
  auto step = [](lua_State* s) { lua_gc(s, LUA_GCSTEP, 0); };
  std::string error;
  if (!LuaErrors::Protected(L, step, &error)) engine::Debug::LogException("Lua garbage collection: " + error);
}

// Only sets a flag and leaves the state open: DoString tests alive() and refuses from now on,
// while Tick tests closed() and keeps collecting.
void LuaEnv::MarkReplaced() { core_->MarkReplaced(); }

bool LuaEnv::replaced() const { return core_->replaced(); }
