// Drawing 10,000 sprites from 4 atlases per frame at 1280x720 through the
// headless renderer, against a bare SDL2 program issuing the same geometry
// (the same quads, uvs and textures, one SDL_RenderGeometry call per atlas)
// on the same kind of software renderer, in the same run.
//
//   BM_BareSdl        clear, 4 geometry calls, flush
//   BM_EngineFrame    one world frame: every hook, the camera pass over
//                     10,000 sprite renderers (sorting, batching), present
//
// Each atlas's sprites sit on a sorting layer of their own. The summary
// prints EngineFrame / BareSdl (goal: <= 1.25) and the engine's draw calls
// per frame (goal: <= 8).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/SummaryReporter.h"
#include "engine/assets/Sprite.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/World.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSprites = 10000;
constexpr int kAtlases = 4;
constexpr int kAtlasSide = 256;
constexpr int kCell = 32;  // each atlas holds 8 x 8 sprites of 32 x 32 pixels

struct Placement {
  int atlas;
  int cellX, cellY;
  float x, y;  // centre, pixels from the bottom-left corner
};

std::vector<Placement> g_placements;
std::vector<std::vector<uint8_t>> g_atlasPixels;  // RGBA, bottom row first
int g_engineDrawCalls = -1;

void MakeFixtures() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> px(0, kWidth), py(0, kHeight);
  std::uniform_int_distribution<int> cell(0, kAtlasSide / kCell - 1);
  for (int i = 0; i < kSprites; ++i) g_placements.push_back({i % kAtlases, cell(rng), cell(rng), px(rng), py(rng)});
  for (int a = 0; a < kAtlases; ++a) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kAtlasSide) * kAtlasSide * 4);
    for (int y = 0; y < kAtlasSide; ++y)
      for (int x = 0; x < kAtlasSide; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kAtlasSide + x) * 4];
        p[0] = static_cast<uint8_t>(x * (a + 1));
        p[1] = static_cast<uint8_t>(y * 3);
        p[2] = static_cast<uint8_t>(64 * a);
        // Round sprites: transparent outside a circle in each cell, so blending is exercised.
        const int cx = x % kCell - kCell / 2, cy = y % kCell - kCell / 2;
        p[3] = cx * cx + cy * cy < (kCell / 2) * (kCell / 2) ? 255 : 0;
      }
    g_atlasPixels.push_back(std::move(pixels));
  }
}

// The quad of one placement, as the engine hands it to SDL: top-left corner
// first, clockwise, in device pixels (y down), uvs over the atlas cell.
void AppendQuad(const Placement& p, std::vector<SDL_Vertex>& out) {
  const float half = kCell / 2.0f;
  const float left = p.x - half, right = p.x + half;
  const float top = static_cast<float>(kHeight) - (p.y + half), bottom = static_cast<float>(kHeight) - (p.y - half);
  const float u0 = static_cast<float>(p.cellX * kCell) / kAtlasSide, u1 = static_cast<float>((p.cellX + 1) * kCell) / kAtlasSide;
  const float v0 = static_cast<float>(p.cellY * kCell) / kAtlasSide, v1 = static_cast<float>((p.cellY + 1) * kCell) / kAtlasSide;
  const SDL_Color white{255, 255, 255, 255};
  out.push_back({{left, top}, white, {u0, v1}});
  out.push_back({{right, top}, white, {u1, v1}});
  out.push_back({{right, bottom}, white, {u1, v0}});
  out.push_back({{left, bottom}, white, {u0, v0}});
}

void BM_BareSdl(benchmark::State& state) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    state.SkipWithError("no software renderer");
    return;
  }
  std::vector<SDL_Texture*> textures;
  std::vector<uint8_t> converted(static_cast<size_t>(kAtlasSide) * kAtlasSide * 4);
  for (const auto& pixels : g_atlasPixels) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kAtlasSide, kAtlasSide);
    SDL_ConvertPixels(kAtlasSide, kAtlasSide, SDL_PIXELFORMAT_RGBA32, pixels.data(), kAtlasSide * 4,
                      SDL_PIXELFORMAT_ARGB8888, converted.data(), kAtlasSide * 4);
    SDL_UpdateTexture(t, nullptr, converted.data(), kAtlasSide * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    textures.push_back(t);
  }
  std::vector<std::vector<SDL_Vertex>> vertices(kAtlases);
  std::vector<std::vector<int>> indices(kAtlases);
  for (const Placement& p : g_placements) {
    const int base = static_cast<int>(vertices[p.atlas].size());
    AppendQuad(p, vertices[p.atlas]);
    for (int k : {0, 1, 2, 0, 2, 3}) indices[p.atlas].push_back(base + k);
  }
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (int a = 0; a < kAtlases; ++a)
      SDL_RenderGeometry(renderer, textures[a], vertices[a].data(), static_cast<int>(vertices[a].size()),
                         indices[a].data(), static_cast<int>(indices[a].size()));
    SDL_RenderFlush(renderer);
  }
  for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_BareSdl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineFrame(benchmark::State& state) {
  engine::World world;
  engine::RenderSystem* rs = engine::RenderSystem::Of(&world);
  if (!rs->UseHeadless(kWidth, kHeight)) {
    state.SkipWithError("no headless screen");
    return;
  }
  engine::Ref<engine::GameObject> camObject = engine::GameObject::Create("Main Camera");
  camObject->transform()->set_position({kWidth / 2.0f, kHeight / 2.0f, -10});
  auto* cam = camObject->AddComponent<engine::Camera>();
  cam->set_orthographic(true);
  cam->set_orthographicSize(kHeight / 2.0f);
  cam->set_backgroundColor(engine::Color::black());

  std::vector<engine::Ref<engine::Texture2D>> atlases;
  std::vector<int> layers;
  for (int a = 0; a < kAtlases; ++a) {
    auto t = engine::MakeRef<engine::Texture2D>(kAtlasSide, kAtlasSide, "atlas" + std::to_string(a));
    t->pixels() = g_atlasPixels[static_cast<size_t>(a)];
    atlases.push_back(t);
    layers.push_back(engine::SortingLayer::Define("Atlas" + std::to_string(a)));
  }
  std::map<std::pair<int, int>, engine::Ref<engine::Sprite>> sprites;
  std::vector<engine::Ref<engine::GameObject>> objects;
  for (const Placement& p : g_placements) {
    auto& sprite = sprites[{p.atlas, p.cellY * 8 + p.cellX}];
    if (!sprite) {
      std::string error;
      sprite = engine::Sprite::Create(atlases[static_cast<size_t>(p.atlas)],
                                      {static_cast<float>(p.cellX * kCell), static_cast<float>(p.cellY * kCell),
                                       static_cast<float>(kCell), static_cast<float>(kCell)},
                                      {0.5f, 0.5f}, 1.0f, "cell", error);
    }
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("Sprite");
    go->transform()->set_position({p.x, p.y, 0});
    auto* r = go->AddComponent<engine::SpriteRenderer>();
    r->set_sprite(sprite.get());
    r->set_sortingLayerID(layers[static_cast<size_t>(p.atlas)]);
    objects.push_back(go);
  }
  world.Step();  // uploads the atlases once
  for (auto _ : state) world.Step();
  g_engineDrawCalls = rs->lastFrameDrawCalls();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MakeFixtures();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& s = reporter.seconds;
  if (s.count("BM_BareSdl") && s.count("BM_EngineFrame") && s["BM_BareSdl"] > 0)
    std::printf("engine frame / bare SDL: %.3f (goal <= 1.25)\n", s["BM_EngineFrame"] / s["BM_BareSdl"]);
  if (g_engineDrawCalls >= 0) std::printf("draw calls per frame: %d (goal <= 8)\n", g_engineDrawCalls);
  return 0;
}
