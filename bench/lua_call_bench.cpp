// Cost of bound calls from Lua against a hand-written C binding of the same
// work on the same Lua state, in the usual hand-written style: userdata
// checked with luaL_checkudata, a method table as __index, a __newindex that
// compares the key, a constructor that makes a userdata of the box's size.
//
//   t.position = v          bound property write vs the hand-written __newindex
//   t:Translate(v)          bound method call vs the hand-written method table
//   engine.Vector3(x, y, z) a loop creating and dropping 100,000 vectors (the
//                           collector included) vs the hand-written constructor
//
// Each loop also runs with the typed call path switched off (the generic
// Value path), and against a bare global C function, for reference. Ratios
// are medians over the repetitions (default 5). Goals: position <= 1.2,
// Translate <= 1.5, Vector3 <= 1.3. Also measures creating an environment.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bench/MedianReporter.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaBox.h"
#include "src/lua/binding/LuaClassExport.h"
#include "src/lua/binding/LuaEnv.h"

namespace {

// Each benchmark iteration makes one call from C++ into Lua, and the Lua function loops this many
// times, so the cost of entering Lua is spread over 10,000 bound calls.
constexpr int kCallsPerRun = 10000;
constexpr int kVectorsPerRun = 100000;

// ---- the hand-written binding ---------------------------------------------------

constexpr const char* kHandTransform = "HandTransform";
constexpr const char* kHandVector3 = "HandVector3";

// Holds a borrowed pointer. The metatable gets no __gc, so collecting the userdata leaves the
// transform alone, and the transform has to outlive every call made through it.
struct HandTransformBox {
  engine::Transform* t;
};
// The vector userdata is as large as the binding's box, so both allocate alike.
struct HandVectorBox {
  engine::Vector3 v;
  // The subtraction is unsigned and gives an array length, so LuaBox has to be larger than Vector3
  // for this layout to work.
  unsigned char pad[sizeof(LuaBox) - sizeof(engine::Vector3)];
};
// Alignment could round the struct up past the sum of its members; the build then stops here
// instead of comparing allocations of different sizes.
static_assert(sizeof(HandVectorBox) == sizeof(LuaBox));

// luaL_checkudata compares the value's metatable with the one registered under the name and raises
// a Lua error on a mismatch, so box is not null once it returns.
engine::Transform* CheckHandTransform(lua_State* L, int index) {
  auto* box = static_cast<HandTransformBox*>(luaL_checkudata(L, index, kHandTransform));
  return box->t;
}
// The reference points into the userdata's own memory, so it is good only while Lua still holds
// the value; the callers use it while the argument is on their stack.
const engine::Vector3& CheckHandVector(lua_State* L, int index) {
  return static_cast<HandVectorBox*>(luaL_checkudata(L, index, kHandVector3))->v;
}

// A missing or nil argument counts as 0, while a value that can't be converted to a number raises
// a Lua error before anything is allocated.
int HandNewVector(lua_State* L) {
  const float x = static_cast<float>(luaL_optnumber(L, 1, 0));
  const float y = static_cast<float>(luaL_optnumber(L, 2, 0));
  const float z = static_cast<float>(luaL_optnumber(L, 3, 0));
  auto* box = static_cast<HandVectorBox*>(lua_newuserdata(L, sizeof(HandVectorBox)));
  box->v = engine::Vector3(x, y, z);
  // Attaching the metatable leaves the userdata on top of the stack, which is the one value
  // returned.
  luaL_setmetatable(L, kHandVector3);
  return 1;
}

// A vector userdata of just the vector's size, for reference.
int HandNewSmallVector(lua_State* L) {
  const float x = static_cast<float>(luaL_optnumber(L, 1, 0));
  const float y = static_cast<float>(luaL_optnumber(L, 2, 0));
  const float z = static_cast<float>(luaL_optnumber(L, 3, 0));
  auto* v = static_cast<engine::Vector3*>(lua_newuserdata(L, sizeof(engine::Vector3)));
  *v = engine::Vector3(x, y, z);
  // Shares the metatable of the padded box and so passes the same type check. CheckHandVector
  // reads only v, which lies at offset 0 in both layouts.
  luaL_setmetatable(L, kHandVector3);
  return 1;
}

// Lua calls this with the userdata at 1, the key at 2 and the assigned value at 3. A full userdata
// has no fields of its own, so every assignment comes through here.
int HandTransformNewIndex(lua_State* L) {
  engine::Transform* t = CheckHandTransform(L, 1);
  const char* key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "position") == 0) {
    t->set_position(CheckHandVector(L, 3));
    return 0;
  }
  // luaL_error does not return; the return only satisfies the function's signature.
  return luaL_error(L, "HandTransform has no member '%s'", key);
}

int HandTransformTranslate(lua_State* L) {
  CheckHandTransform(L, 1)->Translate(CheckHandVector(L, 2));
  return 0;
}

// The same work as bare global functions (no method lookup, no key test).
int HandSetPosition(lua_State* L) {
  // No key is passed here, so the vector is argument 2, not 3 as in __newindex.
  CheckHandTransform(L, 1)->set_position(CheckHandVector(L, 2));
  return 0;
}

// Leaves the Lua stack as it found it. Both metatables have to be registered before a userdata is
// created, since luaL_setmetatable looks them up by name.
void RegisterHandBinding(lua_State* L, engine::Transform* t) {
  // Stays empty, serving only as the type tag for luaL_checkudata. The registry keeps it, so it
  // can be popped at once.
  luaL_newmetatable(L, kHandVector3);
  lua_pop(L, 1);
  luaL_newmetatable(L, kHandTransform);
  lua_newtable(L);
  lua_pushcfunction(L, &HandTransformTranslate);
  lua_setfield(L, -2, "Translate");
  // With a table as __index, Lua finds Translate by itself without calling into C; only the method
  // call crosses over.
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &HandTransformNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pop(L, 1);
  auto* box = static_cast<HandTransformBox*>(lua_newuserdata(L, sizeof(HandTransformBox)));
  box->t = t;
  luaL_setmetatable(L, kHandTransform);
  lua_setglobal(L, "ht");
  lua_register(L, "HandVector3", &HandNewVector);
  lua_register(L, "HandSmallVector3", &HandNewSmallVector);
  lua_register(L, "HandSetPosition", &HandSetPosition);
}

// The chunk calls HandVector3 as it loads, so the hand binding must be registered first. The
// vectors for the set and translate loops are made once, outside the timing, and translating by
// zero keeps the transform in place however many iterations run. The constructors are captured as
// locals, which spares both sides the global lookups.
const char* kLoops = R"(
  v = engine.Vector3(1, 2, 3)
  small = engine.Vector3(0, 0, 0)
  hv = HandVector3(1, 2, 3)
  hsmall = HandVector3(0, 0, 0)
  local V3, HV3, HSV3 = engine.Vector3, HandVector3, HandSmallVector3
  function boundSet(n) for i = 1, n do t.position = v end end
  function handSet(n) for i = 1, n do ht.position = hv end end
  function handFunctionSet(n) for i = 1, n do HandSetPosition(ht, hv) end end
  function boundTranslate(n) for i = 1, n do t:Translate(small) end end
  function handTranslate(n) for i = 1, n do ht:Translate(hsmall) end end
  function boundVectors(n) for i = 1, n do local x = V3(i, 2, 3) end end
  function handVectors(n) for i = 1, n do local x = HV3(i, 2, 3) end end
  function handSmallVectors(n) for i = 1, n do local x = HSV3(i, 2, 3) end end
)";

struct Environment {
  explicit Environment(bool typed) {
    LuaClassExport::SetTypedCalls(typed);
    env = std::make_unique<LuaEnv>();
    // The switch is static, so it is put back after this LuaEnv is built; environments created
    // later start with typed calls on.
    LuaClassExport::SetTypedCalls(true);
    go = engine::GameObject::Create(typed ? "typed" : "generic");
    env->SetGlobal("t", engine::Value(go->transform()));
    RegisterHandBinding(env->state(), go->transform());
    LuaCallResult r = env->DoString(kLoops);
    if (!r.ok) std::fprintf(stderr, "%s\n", r.error.Text().c_str());
  }
  std::unique_ptr<LuaEnv> env;
  engine::Ref<engine::GameObject> go;
};

// Members are built in order: the world has to exist before the environments create their game
// objects.
struct Fixture {
  engine::World world;
  Environment typed{true};
  Environment generic{false};
};

// Built on first use and never destroyed, so no engine or Lua teardown runs at static destruction.
// RunLoop reaches it before its timed loop, which keeps the setup out of the figures.
Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

void RunLoop(benchmark::State& state, bool typed, const char* function, int n) {
  Environment& e = typed ? Shared().typed : Shared().generic;
  LuaFunction fn = e.env->GetGlobalFunction(function);
  engine::Value count(n);
  for (auto _ : state) {
    LuaCallResult r = fn.Call({count});
    // A run marked with an error is left out by MedianReporter; if no repetition succeeds, the
    // median is 0 and the ratio's line is not printed.
    if (!r.ok) state.SkipWithError(r.error.message.c_str());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Bound and generic variants run the same Lua function in different environments. The hand-written
// ones use the typed environment, and so the same Lua state as the bound ones.
void BM_BoundPositionSet(benchmark::State& s) { RunLoop(s, true, "boundSet", kCallsPerRun); }
void BM_GenericPositionSet(benchmark::State& s) { RunLoop(s, false, "boundSet", kCallsPerRun); }
void BM_HandPositionSet(benchmark::State& s) { RunLoop(s, true, "handSet", kCallsPerRun); }
void BM_HandFunctionPositionSet(benchmark::State& s) { RunLoop(s, true, "handFunctionSet", kCallsPerRun); }
void BM_BoundTranslate(benchmark::State& s) { RunLoop(s, true, "boundTranslate", kCallsPerRun); }
void BM_GenericTranslate(benchmark::State& s) { RunLoop(s, false, "boundTranslate", kCallsPerRun); }
void BM_HandTranslate(benchmark::State& s) { RunLoop(s, true, "handTranslate", kCallsPerRun); }
void BM_BoundVector3(benchmark::State& s) { RunLoop(s, true, "boundVectors", kVectorsPerRun); }
void BM_GenericVector3(benchmark::State& s) { RunLoop(s, false, "boundVectors", kVectorsPerRun); }
void BM_HandVector3(benchmark::State& s) { RunLoop(s, true, "handVectors", kVectorsPerRun); }
void BM_HandSmallVector3(benchmark::State& s) { RunLoop(s, true, "handSmallVectors", kVectorsPerRun); }

// The environment is destroyed within each iteration, so the time covers closing it as well as
// creating it.
void BM_CreateEnvironment(benchmark::State& state) {
  for (auto _ : state) {
    LuaEnv env;
    benchmark::DoNotOptimize(env.state());
  }
}

BENCHMARK(BM_BoundPositionSet);
BENCHMARK(BM_GenericPositionSet);
BENCHMARK(BM_HandPositionSet);
BENCHMARK(BM_HandFunctionPositionSet);
BENCHMARK(BM_BoundTranslate);
BENCHMARK(BM_GenericTranslate);
BENCHMARK(BM_HandTranslate);
// GetAdjustedRealTime returns time in the benchmark's display unit, so both sides of a ratio need
// the same unit; nanoseconds over milliseconds would be off by a factor of 1,000,000.
BENCHMARK(BM_BoundVector3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenericVector3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandVector3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandSmallVector3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateEnvironment)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before Initialize, which parses the repetitions flag.
  std::vector<char*> args = MedianReporter::WithRepetitions(argc, argv);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  // The names are the keys of the recorded times and must match the registered functions exactly.
  // Medians of 600,000 and 500,000 ns print 1.20; a benchmark left out by a filter drops its line.
  reporter.PrintRatio("t.position = v / hand-written binding", "BM_BoundPositionSet", "BM_HandPositionSet", "<= 1.2");
  reporter.PrintRatio("t:Translate(v) / hand-written binding", "BM_BoundTranslate", "BM_HandTranslate", "<= 1.5");
  reporter.PrintRatio("engine.Vector3(x, y, z) / hand-written userdata (same size)", "BM_BoundVector3",
                      "BM_HandVector3", "<= 1.3");
  std::printf("for reference:\n");
  reporter.PrintRatio("t.position = v / hand-written global function", "BM_BoundPositionSet",
                      "BM_HandFunctionPositionSet", "-");
  reporter.PrintRatio("engine.Vector3 / hand-written 12-byte userdata", "BM_BoundVector3", "BM_HandSmallVector3", "-");
  // Here the two sides come from different Lua states: the generic loop ran in the generic
  // environment, the hand-written one in the typed environment.
  reporter.PrintRatio("generic path: t.position = v / hand-written", "BM_GenericPositionSet", "BM_HandPositionSet", "-");
  reporter.PrintRatio("generic path: t:Translate(v) / hand-written", "BM_GenericTranslate", "BM_HandTranslate", "-");
  reporter.PrintRatio("generic path: engine.Vector3 / hand-written", "BM_GenericVector3", "BM_HandVector3", "-");
  benchmark::Shutdown();
  return 0;
}
