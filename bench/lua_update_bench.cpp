// Cost of the per-frame call of the scripts' global "Update" through
// LuaUpdater (handle lookup, two float arguments, protected call with a
// traceback handler, error check) against a bare lua_pcall of the same
// function from C. Prints the ratio LuaUpdater / bare; the goal is at most 1.2.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <map>
#include <string>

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

// Collects the per-call times so main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double updater = reporter.times["BM_UpdateThroughLuaUpdater"];
  double bare = reporter.times["BM_UpdateBarePcall"];
  if (updater > 0 && bare > 0)
    std::printf("LuaUpdater Update / bare pcall: %.2f (goal <= 1.2)\n", updater / bare);
  benchmark::Shutdown();
  return 0;
}
