#include "src/lua/binding/LuaEnvCore.h"

#include "engine/log/Debug.h"
#include "src/lua/binding/LuaClassExport.h"
#include "src/lua/binding/LuaErrors.h"

namespace {

// Cores of environments closed from inside their own script code. Never
// freed: that code's closures point into them, and their state stays open.
std::vector<std::shared_ptr<LuaEnvCore>>& KeptOpen() {
  static auto* kept = new std::vector<std::shared_ptr<LuaEnvCore>>();
  return *kept;
}

}  // namespace

LuaEnvCore::LuaEnvCore(lua_State* L) : main_(L) { *static_cast<LuaEnvCore**>(lua_getextraspace(L)) = this; }

LuaEnvCore::~LuaEnvCore() {
  if (!closed() && !running()) Close();
}

LuaValuePusher& LuaEnvCore::pusher() { return *exporter_; }

void LuaEnvCore::SetExporter(std::unique_ptr<LuaClassExport> exporter) { exporter_ = std::move(exporter); }

void LuaEnvCore::Close() {
  if (closed()) return;
  closed_.store(true, std::memory_order_release);
  if (running()) {
    engine::Debug::LogError("A Lua environment was closed from inside its own script code; it stays open");
    KeptOpen().push_back(shared_from_this());
    return;
  }
  lua_State* L = main_;
  main_ = nullptr;
  // Finalizers run here and may drop handles; being closed, the core ignores them.
  lua_close(L);
  exporter_.reset();
  loaders_.clear();
  std::lock_guard<std::mutex> lock(releaseMutex_);
  releases_.clear();
}

lua_State* LuaEnvCore::CallState() const {
  lua_State* current = LuaErrors::Current();
  if (current && From(current) == this) return current;
  return main_;
}

int LuaEnvCore::Ref(lua_State* L) {
  ProcessReleases(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void LuaEnvCore::ReleaseLater(int ref) {
  if (ref == LUA_NOREF || ref == LUA_REFNIL || closed()) return;
  std::lock_guard<std::mutex> lock(releaseMutex_);
  releases_.push_back(ref);
}

void LuaEnvCore::ProcessReleases(lua_State* L) {
  std::vector<int> due;
  {
    std::lock_guard<std::mutex> lock(releaseMutex_);
    due.swap(releases_);
  }
  for (int ref : due) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}
