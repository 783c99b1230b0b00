// Cost of the per-frame call of the scripts' global "Update" through
// LuaUpdater (its frame hook: two number arguments, a protected call with
// the traceback handler, the error check) against a bare lua_pcall of the
// same function from C. Prints the ratio LuaUpdater / bare as the median over
// the repetitions (default 5); the goal is at most 1.1.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <vector>

#include "bench/MedianReporter.h"

#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "src/lua/LuaUpdater.h"
#include "src/lua/binding/LuaEnv.h"

namespace {

constexpr int kCallsPerRun = 10000;

const char* kScript = R"(
  frames = 0
  function Update(dt, unscaled) frames = frames + 1 end
)";

struct Fixture {
  Fixture() {
    env.DoString(kScript);
    go = engine::GameObject::Create("bench");
    updater = go->AddComponent<LuaUpdater>();
    updater->Restart(&env);
  }
  engine::World world;
  LuaEnv env;
  engine::Ref<engine::GameObject> go;
  LuaUpdater* updater = nullptr;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_UpdateThroughLuaUpdater(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    for (int i = 0; i < kCallsPerRun; ++i) f.updater->Update();
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_UpdateThroughLuaUpdater);

void BM_UpdateBarePcall(benchmark::State& state) {
  Fixture& f = Shared();
  lua_State* L = f.env.state();
  for (auto _ : state) {
    for (int i = 0; i < kCallsPerRun; ++i) {
      lua_getglobal(L, "Update");
      lua_pushnumber(L, 1.0 / 60);
      lua_pushnumber(L, 1.0 / 60);
      if (lua_pcall(L, 2, 0, 0) != LUA_OK) lua_pop(L, 1);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_UpdateBarePcall);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = MedianReporter::WithRepetitions(argc, argv);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.PrintRatio("LuaUpdater Update / bare lua_pcall", "BM_UpdateThroughLuaUpdater", "BM_UpdateBarePcall", "<= 1.1");
  benchmark::Shutdown();
  return 0;
}
