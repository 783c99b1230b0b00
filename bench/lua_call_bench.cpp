// Cost of a bound call from Lua: setting a transform's position through the
// reflection-driven binding (`t.position = v`, and the method form
// `t:Translate(v)`) against hand-written C functions doing the same work
// (check the userdata, find the transform, read the vector, set it). Prints
// the ratio bound / hand-written; the goal is at most 1.5. Also measures
// creating an environment, which exports every registered class.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaBox.h"
#include "src/lua/binding/LuaEnv.h"

namespace {

constexpr int kCallsPerRun = 10000;

engine::Transform* TransformArg(lua_State* L, int index) {
  LuaBox* box = LuaBox::Get(L, index);
  auto* ref = box ? box->value.GetIf<engine::Ref<engine::Object>>() : nullptr;
  return ref ? dynamic_cast<engine::Transform*>(ref->get()) : nullptr;
}

const engine::Vector3* VectorArg(lua_State* L, int index) {
  LuaBox* box = LuaBox::Get(L, index);
  return box ? box->value.GetIf<engine::Vector3>() : nullptr;
}

int HandSetPosition(lua_State* L) {
  engine::Transform* t = TransformArg(L, 1);
  const engine::Vector3* v = VectorArg(L, 2);
  if (!t || !v) return luaL_error(L, "SetPosition(transform, vector)");
  t->set_position(*v);
  return 0;
}

int HandTranslate(lua_State* L) {
  engine::Transform* t = TransformArg(L, 1);
  const engine::Vector3* v = VectorArg(L, 2);
  if (!t || !v) return luaL_error(L, "Translate(transform, vector)");
  t->Translate(*v);
  return 0;
}

struct Fixture {
  Fixture() {
    go = engine::GameObject::Create("bench");
    env.SetGlobal("t", engine::Value(go->transform()));
    lua_register(env.state(), "SetPosition", &HandSetPosition);
    lua_register(env.state(), "Translate", &HandTranslate);
    env.DoString(R"(
      v = engine.Vector3(1, 2, 3)
      small = engine.Vector3(0, 0, 0)
      function boundSet(n) for i = 1, n do t.position = v end end
      function handSet(n) for i = 1, n do SetPosition(t, v) end end
      function boundTranslate(n) for i = 1, n do t:Translate(small) end end
      function handTranslate(n) for i = 1, n do Translate(t, small) end end
    )");
  }
  engine::World world;
  LuaEnv env;
  engine::Ref<engine::GameObject> go;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void RunLoop(benchmark::State& state, const char* function) {
  Fixture& f = Shared();
  LuaFunction fn = f.env.GetGlobalFunction(function);
  engine::Value n(kCallsPerRun);
  for (auto _ : state) {
    LuaCallResult r = fn.Call({n});
    if (!r.ok) state.SkipWithError(r.error.message.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_BoundPositionSet(benchmark::State& state) { RunLoop(state, "boundSet"); }
void BM_HandWrittenPositionSet(benchmark::State& state) { RunLoop(state, "handSet"); }
void BM_BoundTranslate(benchmark::State& state) { RunLoop(state, "boundTranslate"); }
void BM_HandWrittenTranslate(benchmark::State& state) { RunLoop(state, "handTranslate"); }

void BM_CreateEnvironment(benchmark::State& state) {
  for (auto _ : state) {
    LuaEnv env;
    benchmark::DoNotOptimize(env.state());
  }
}

BENCHMARK(BM_BoundPositionSet);
BENCHMARK(BM_HandWrittenPositionSet);
BENCHMARK(BM_BoundTranslate);
BENCHMARK(BM_HandWrittenTranslate);
BENCHMARK(BM_CreateEnvironment)->Unit(benchmark::kMillisecond);

// Keeps the per-run real time of each benchmark for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& reporter, const char* what, const std::string& bound, const std::string& hand) {
  auto b = reporter.times.find(bound);
  auto h = reporter.times.find(hand);
  if (b == reporter.times.end() || h == reporter.times.end() || h->second <= 0) return;
  std::printf("%s: bound %.1f ns, hand-written %.1f ns per call, ratio %.2f (goal <= 1.5)\n", what,
              b->second / kCallsPerRun, h->second / kCallsPerRun, b->second / h->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "t.position = v", "BM_BoundPositionSet", "BM_HandWrittenPositionSet");
  PrintRatio(reporter, "t:Translate(v)", "BM_BoundTranslate", "BM_HandWrittenTranslate");
  benchmark::Shutdown();
  return 0;
}
