#pragma once
// LuaEnvCore: what a Lua environment shares with the handles made from it
// (function and table handles, script routines, callbacks converted from
// script functions), and the per-state data of the binding.
//
// Ownership: LuaEnv and every handle hold the core through shared_ptr, so a
// handle may outlive its environment. Once the environment is closed the
// core's state is null and handles never touch Lua again; once it is marked
// replaced, handles are dead (never called into) but the state stays open.
// Handles may be dropped on any thread: their registry references are queued
// and released on the main thread by the next maintenance step (or the next
// reference taken), never from the dropping thread.
//
// The core is found from any thread of its state through the state's extra
// space (set at creation, copied by Lua into every coroutine thread).
#include <lua.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class LuaClassExport;
class LuaValuePusher;

class LuaEnvCore : public std::enable_shared_from_this<LuaEnvCore> {
 public:
  using Loader = std::function<std::optional<std::string>(std::string& filepath)>;

  explicit LuaEnvCore(lua_State* L);
  ~LuaEnvCore();
  LuaEnvCore(const LuaEnvCore&) = delete;
  LuaEnvCore& operator=(const LuaEnvCore&) = delete;

  // The core of the environment `L` belongs to (null for a state the binding didn't make).
  static LuaEnvCore* From(lua_State* L) { return *static_cast<LuaEnvCore**>(lua_getextraspace(L)); }

  // The main thread; null once closed.
  lua_State* main() const { return main_; }
  bool closed() const { return closed_.load(std::memory_order_acquire); }
  bool replaced() const { return replaced_.load(std::memory_order_acquire); }
  // Handles may call into the environment.
  bool alive() const { return !closed() && !replaced(); }
  void MarkReplaced() { replaced_.store(true, std::memory_order_release); }
  // Closes the state. If script code of it is running (the environment is
  // being destroyed from inside one of its own calls), the state is left
  // open for good instead: freeing it would pull the stack from under that
  // code.
  void Close();

  // The thread a call from C++ should run on: the Lua thread running on this
  // thread right now if it belongs to this environment, else the main thread.
  lua_State* CallState() const;

  // Pops the value on top of L's stack into the registry; returns its reference.
  int Ref(lua_State* L);
  // Queues a reference for release; safe from any thread and after closing.
  void ReleaseLater(int ref);
  // Releases the queued references (main thread).
  void ProcessReleases(lua_State* L);

  void EnterLua() { ++running_; }
  void LeaveLua() { --running_; }
  bool running() const { return running_ > 0; }

  LuaClassExport& exporter() { return *exporter_; }
  // The export as value conversion sees it.
  LuaValuePusher& pusher();
  void SetExporter(std::unique_ptr<LuaClassExport> exporter);

  // Script loaders consulted by `require`, in order.
  std::vector<Loader>& loaders() { return loaders_; }

  // Registry references of the binding's own tables.
  int objectCache = LUA_NOREF;    // weak values: engine object -> its userdata
  int instanceCache = LUA_NOREF;  // weak values: plain instance -> its userdata

 private:
  lua_State* main_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> replaced_{false};
  int running_ = 0;
  std::mutex releaseMutex_;
  std::vector<int> releases_;
  std::unique_ptr<LuaClassExport> exporter_;
  std::vector<Loader> loaders_;
};
