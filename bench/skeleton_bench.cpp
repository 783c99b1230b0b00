// Skeletal animation per frame and skin repacking.
//
//   BM_PoseAndMesh   one world frame of 200 animated skeletons (30 bones,
//                    20 slots with region attachments each): the state
//                    advanced and applied, the bones computed, one mesh built
//                    per skeleton; no drawing
//   BM_Repack40      a skin of 40 regions of 32 x 32 pixels repacked into one
//                    atlas (cut-out cache cleared every time)
//
// The summary prints the time per skeleton per frame (goal: under 20 us)
// and the time of one repack.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/SummaryReporter.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkinRepacker.h"
#include "engine/world/World.h"

namespace {

constexpr int kSkeletons = 200;
constexpr int kBones = 30;
constexpr int kSlots = 20;
constexpr int kRegions = 40;
constexpr int kCell = 32;

// Regions r0..r39 in an 8-wide grid of 32 x 32 cells on a 512 x 512 page.
std::string BenchAtlas() {
  std::string a = "bench.png\nsize: 512, 512\n";
  for (int i = 0; i < kRegions; ++i)
    a += "r" + std::to_string(i) + "\n  xy: " + std::to_string((i % 8) * (kCell + 2)) + ", " +
         std::to_string((i / 8) * (kCell + 2)) + "\n  size: 32, 32\n";
  return a;
}

// A tree of 30 bones (each the child of the one half its index), 20 slots
// on the first bones, a default skin with one region each and a "more" skin
// with the other 20 regions, and a 1 s animation turning and moving every bone.
std::string BenchJson() {
  std::string j = "{\"bones\": [{\"name\": \"b0\"}";
  for (int i = 1; i < kBones; ++i)
    j += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i / 2) +
         "\", \"x\": 10, \"y\": 2, \"rotation\": " + std::to_string(i * 7) + "}";
  j += "], \"slots\": [";
  for (int i = 0; i < kSlots; ++i)
    j += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) + "\", \"bone\": \"b" + std::to_string(i + 5) +
         "\", \"attachment\": \"a\"}";
  j += "], \"skins\": [{\"name\": \"default\", \"attachments\": {";
  for (int i = 0; i < kSlots; ++i)
    j += std::string(i ? ", " : "") + "\"s" + std::to_string(i) + "\": {\"a\": {\"path\": \"r" + std::to_string(i) +
         "\", \"width\": 32, \"height\": 32}}";
  j += "}}, {\"name\": \"more\", \"attachments\": {";
  for (int i = 0; i < kSlots; ++i)
    j += std::string(i ? ", " : "") + "\"s" + std::to_string(i) + "\": {\"b\": {\"path\": \"r" +
         std::to_string(i + kSlots) + "\", \"width\": 32, \"height\": 32}}";
  j += "}}], \"animations\": {\"run\": {\"bones\": {";
  for (int i = 0; i < kBones; ++i)
    j += std::string(i ? ", " : "") + "\"b" + std::to_string(i) +
         "\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 0.5, \"angle\": 40, \"curve\": [0.25, 0, 0.75, 1]}, "
         "{\"time\": 1, \"angle\": 0}], \"translate\": [{\"time\": 0}, {\"time\": 1, \"x\": 5, \"y\": 3}]}";
  j += "}}}}";
  return j;
}

engine::Ref<engine::SkeletonDataAsset> BenchAsset() {
  auto page = engine::MakeRef<engine::Texture2D>(512, 512, "bench.png");
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) page->SetPixel(x, y, {x / 512.0f, y / 512.0f, 0.5f, 1});
  auto atlas = engine::AtlasAsset::Create(BenchAtlas(), [page](const std::string&) { return page; }, nullptr, "bench");
  auto asset = engine::MakeRef<engine::SkeletonDataAsset>("bench");
  asset->skeletonJSON = BenchJson();
  asset->atlasAssets.push_back(atlas);
  asset->scale = 0.01f;
  return asset;
}

void BM_PoseAndMesh(benchmark::State& state) {
  engine::World world;
  auto asset = BenchAsset();
  if (!asset->GetSkeletonData()) {
    state.SkipWithError("the bench skeleton does not read");
    return;
  }
  std::vector<engine::Ref<engine::GameObject>> objects;
  for (int i = 0; i < kSkeletons; ++i) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("skeleton");
    go->transform()->set_position({static_cast<float>(i % 20), static_cast<float>(i / 20), 0});
    auto* sa = go->AddComponent<engine::SkeletonAnimation>();
    sa->skeletonDataAsset = asset;
    sa->AnimationName = "run";
    sa->Initialize();
    sa->state()->GetCurrent(0)->trackTime = i * 0.013f;  // not all in step
    objects.push_back(go);
  }
  world.Step(1.0 / 60);
  for (auto _ : state) world.Step(1.0 / 60);
  state.counters["vertices"] = static_cast<double>(objects[0]->GetComponent<engine::SkeletonAnimation>()->mesh()->vertexCount());
}
BENCHMARK(BM_PoseAndMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Repack40(benchmark::State& state) {
  engine::World world;
  auto asset = BenchAsset();
  engine::SkeletonData* data = asset->GetSkeletonData();
  if (!data) {
    state.SkipWithError("the bench skeleton does not read");
    return;
  }
  auto skin = engine::MakeRef<engine::Skin>("forty");
  skin->AddAttachments(*data->defaultSkin);
  skin->AddAttachments(*data->FindSkin("more"));
  engine::Material* source = asset->atlasAssets[0]->PrimaryMaterial();
  engine::RepackOptions options;
  options.clearCache = true;
  for (auto _ : state) {
    engine::Ref<engine::Material> material;
    engine::Ref<engine::Texture2D> texture;
    std::string error;
    auto repacked = engine::SkinRepacker::GetRepackedSkin(*skin, "Repacked skin", *source, material, texture, options, error);
    if (!repacked) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(repacked.get());
  }
}
BENCHMARK(BM_Repack40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& s = reporter.seconds;
  if (s.count("BM_PoseAndMesh"))
    std::printf("time per skeleton per frame: %.2f us (goal < 20 us)\n", s["BM_PoseAndMesh"] / kSkeletons * 1e6);
  if (s.count("BM_Repack40")) std::printf("repacking a 40-region skin: %.3f ms\n", s["BM_Repack40"] * 1e3);
  return 0;
}
