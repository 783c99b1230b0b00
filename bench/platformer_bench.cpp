// 1,000 wandering monsters on a 512 x 64 tile level, 50 physics steps a
// second: the time of one physics step of the kit (MonsterController on the
// engine's 2D physics), per monster, against a bare Box2D loop issuing the
// same five line casts per monster against the same shapes. Prints the ratio
// (goal <= 1.3; medians over repetitions, default 5) and the line casts per
// step.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/MedianReporter.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/LayerMask.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "src/platformer/MonsterController.h"

namespace {

constexpr int kLevelWidth = 512, kLevelHeight = 64, kMonsters = 1000;
constexpr int kMapLayer = 8, kEdgeLayer = 9;
constexpr double kStep = 0.02;

struct LevelBox {
  float x0, y0, x1, y1;
  int layer;
};

// Ground of varying height in runs of 16 columns, one box per row of each
// run (as a level built from its tiles has), and a wall every 64 columns.
std::vector<LevelBox> MakeLevel() {
  std::vector<LevelBox> boxes;
  std::mt19937 random(3);
  for (int x = 0; x < kLevelWidth; x += 16) {
    const int top = 4 + static_cast<int>(random() % 9);
    for (int row = 0; row < top; ++row)
      boxes.push_back({float(x), float(row), float(x + 16), float(row + 1), kMapLayer});
  }
  for (int x = 0; x < kLevelWidth; x += 64) boxes.push_back({float(x), 0, float(x + 1), float(kLevelHeight), kEdgeLayer});
  return boxes;
}

float GroundTopAt(const std::vector<LevelBox>& boxes, float x) {
  float top = 0;
  for (const LevelBox& b : boxes)
    if (b.layer == kMapLayer && x >= b.x0 && x < b.x1) top = std::max(top, b.y1);
  return top;
}

struct KitLevel {
  engine::World world;
  std::vector<MonsterController*> monsters;
  long long castsPerStep = 0;

  KitLevel() {
    engine::LayerMask::SetLayerName(kMapLayer, "Map");
    engine::LayerMask::SetLayerName(kEdgeLayer, "Edge");
    const std::vector<LevelBox> boxes = MakeLevel();
    for (const LevelBox& b : boxes) {
      auto go = engine::GameObject::Create("Tile");
      go->set_layer(b.layer);
      go->transform()->set_position({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, 0});
      go->AddComponent<engine::BoxCollider2D>()->set_size({b.x1 - b.x0, b.y1 - b.y0});
    }
    MonsterController::SetRandomSeed(11);
    for (int i = 0; i < kMonsters; ++i) {
      const float x = 2 + (kLevelWidth - 4) * float(i) / kMonsters;
      auto go = engine::GameObject::Create("Monster");
      go->transform()->set_position({x, GroundTopAt(boxes, x) + 0.05f, 0});
      monsters.push_back(go->AddComponent<MonsterController>());
    }
    world.StepFrames(100, kStep);  // settled, some of them running
    const long long before = engine::Physics2D::castCount();
    world.Step(kStep);
    castsPerStep = engine::Physics2D::castCount() - before;
  }
};

// The same shapes in a bare Box2D world, and the monsters' feet.
struct BareLevel {
  b2World world{b2Vec2(0, 0)};
  std::vector<b2Vec2> feet;

  explicit BareLevel(const KitLevel& kit) {
    for (const LevelBox& b : MakeLevel()) {
      b2BodyDef def;
      def.position.Set((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
      b2Body* body = world.CreateBody(&def);
      b2PolygonShape shape;
      shape.SetAsBox((b.x1 - b.x0) / 2, (b.y1 - b.y0) / 2);
      b2FixtureDef fixture;
      fixture.shape = &shape;
      fixture.isSensor = true;
      fixture.filter.categoryBits = static_cast<uint16>(1u << b.layer);
      body->CreateFixture(&fixture);
    }
    for (MonsterController* m : kit.monsters) {
      const engine::Vector3 p = m->transform()->position();
      feet.emplace_back(p.x, p.y);
    }
  }
};

struct ClosestOnLayer : b2RayCastCallback {
  uint16 mask = 0;
  bool hit = false;
  b2Vec2 point{0, 0};
  float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2&, float fraction) override {
    if (!(f->GetFilterData().categoryBits & mask)) return -1;
    hit = true;
    point = p;
    return fraction;
  }
};

std::unique_ptr<KitLevel> g_kit;
std::unique_ptr<BareLevel> g_bare;
long long g_castsPerStep = 0;

void Prepare() {
  if (g_kit) return;
  g_kit = std::make_unique<KitLevel>();
  g_bare = std::make_unique<BareLevel>(*g_kit);
  g_castsPerStep = g_kit->castsPerStep;
}

void BM_KitMonsterStep(benchmark::State& state) {
  Prepare();
  for (auto _ : state) g_kit->world.Step(kStep);
  state.SetItemsProcessed(state.iterations() * kMonsters);
}
BENCHMARK(BM_KitMonsterStep)->Unit(benchmark::kMicrosecond);

void BM_BareBox2dCasts(benchmark::State& state) {
  Prepare();
  const uint16 map = 1u << kMapLayer, edge = 1u << kEdgeLayer;
  for (auto _ : state) {
    int hits = 0;
    for (b2Vec2& p : g_bare->feet) {
      for (float dx : {-0.25f, 0.25f}) {
        ClosestOnLayer cast;
        cast.mask = edge;
        g_bare->world.RayCast(&cast, p, p + b2Vec2(dx, 0));
        hits += cast.hit;
      }
      float top = -1e9f;
      for (float dx : {0.0f, 0.2f, -0.2f}) {
        ClosestOnLayer cast;
        cast.mask = map;
        g_bare->world.RayCast(&cast, p + b2Vec2(dx, 0.5f), p + b2Vec2(dx, -0.1f));
        if (cast.hit && cast.point.y > top) top = cast.point.y;
      }
      if (top > -1e9f) p.y = top - 0.1f;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kMonsters);
}
BENCHMARK(BM_BareBox2dCasts)->Unit(benchmark::kMicrosecond);

// The engine's casts alone, at the same feet: how much of the step is casting.
void BM_KitCastsOnly(benchmark::State& state) {
  Prepare();
  const int map = 1 << kMapLayer, edge = 1 << kEdgeLayer;
  for (auto _ : state) {
    int hits = 0;
    for (const b2Vec2& p : g_bare->feet) {
      for (float dx : {-0.25f, 0.25f})
        hits += static_cast<bool>(engine::Physics2D::Linecast({p.x, p.y}, {p.x + dx, p.y}, edge));
      for (float dx : {0.0f, 0.2f, -0.2f})
        hits += static_cast<bool>(engine::Physics2D::Linecast({p.x + dx, p.y + 0.5f}, {p.x + dx, p.y - 0.1f}, map));
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kMonsters);
}
BENCHMARK(BM_KitCastsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Medians over repetitions run in shuffled order, so a burst of other work
  // on the machine weighs on the kit and the bare loop alike.
  std::vector<char*> args = MedianReporter::WithRepetitions(argc, argv);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  bool ordered = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0) ordered = true;
  if (!ordered) args.push_back(interleave);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Times come in the benchmarks' unit, microseconds per step.
  const double kit = reporter.Time("BM_KitMonsterStep"), bare = reporter.Time("BM_BareBox2dCasts");
  if (kit > 0 && bare > 0)
    std::printf("physics step per monster: kit %.3f us, bare Box2D %.3f us\n", kit / kMonsters, bare / kMonsters);
  reporter.PrintRatio("kit step / bare Box2D casts", "BM_KitMonsterStep", "BM_BareBox2dCasts", "<= 1.3");
  reporter.PrintRatio("the kit's casts alone / bare Box2D casts", "BM_KitCastsOnly", "BM_BareBox2dCasts", "none");
  std::printf("line casts per step: %lld (%d monsters)\n", g_castsPerStep, kMonsters);
  g_kit.reset();
  g_bare.reset();
  return 0;
}
