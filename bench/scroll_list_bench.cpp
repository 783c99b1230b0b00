// A recycled vertical list scrolled by one item per frame: the time of a
// frame and the render callbacks per frame, for 1,000 and 100,000 entries.
// Goals: callbacks equal to the entries that became visible; the frame time
// does not grow with the list (within 1.2x between the two lengths).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "SummaryReporter.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/world/World.h"
#include "src/ui/ScrollListItem.h"
#include "src/ui/VerticalScrollList.h"

namespace {

constexpr float kItemHeight = 40;
constexpr float kViewHeight = 400;

// The two averages are equal when the list renders only the entries that scrolled in. More
// callbacks than newly visible entries means that some already shown were rendered again.
struct ScrollBenchStats {
  double callbacksPerFrame = 0;
  double newlyVisiblePerFrame = 0;
};
// Keyed by the entry count as text. main reads it after the benchmarks have run, in string order,
// which puts "1000" before "100000".
std::map<std::string, ScrollBenchStats> g_stats;

std::set<int> ShownIndices(const BaseScrollList& list) {
  std::set<int> out;
  for (const auto& [model, item] : list.showingItems()) out.insert(item->index);
  return out;
}

void ScrollOneItemPerFrame(benchmark::State& state, int entries) {
  // Declared first, so it is destroyed last, after the list and the object references below.
  engine::World world;
  engine::Ref<engine::GameObject> view = engine::GameObject::Create("View");
  auto* viewRect = engine::RectTransform::Ensure(view.raw());
  viewRect->set_pivot({0, 1});
  viewRect->set_sizeDelta({300, kViewHeight});
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  engine::Ref<engine::GameObject> content = engine::GameObject::Create("Content");
  content->transform()->SetParent(view->transform(), false);
  auto* contentRect = engine::RectTransform::Ensure(content.raw());
  // Anchors and pivot all sit at the top left corner, so the content's offset is measured from the
  // view's top left corner.
  contentRect->set_anchorMin({0, 1});
  contentRect->set_anchorMax({0, 1});
  contentRect->set_pivot({0, 1});
  scroll->set_content(contentRect);
  scroll->set_movementType(engine::ScrollRect::MovementType::Unrestricted);
  engine::Ref<engine::GameObject> prefab = engine::GameObject::Create("Template");
  engine::RectTransform::Ensure(prefab.raw())->set_sizeDelta({300, kItemHeight});

  auto list = VerticalScrollList::Create(scroll, prefab.raw(), view.raw());
  long long callbacks = 0;
  list->SetOnRenderItem([&](ScrollListItem*) { ++callbacks; });
  list->SetItemCount(entries);
  world.Step();

  // The last step scrolled to before the return to the top. 400 / 40 gives 10 items per view, so
  // 1,000 entries give 1000 - 10 - 2 = 988, an offset of 39,520.
  const int lastStart = entries - static_cast<int>(kViewHeight / kItemHeight) - 2;
  int step = 0;
  long long frames = 0, newlyVisible = 0, measuredCallbacks = 0;
  for (auto _ : state) {
    // This pass still counts as a benchmark iteration but not in frames, so the averages below
    // divide by frames and not by state.iterations().
    if (++step > lastStart) {  // back to the top, outside the measure
      state.PauseTiming();
      step = 0;
      list->MoveToTop();
      world.Step();
      state.ResumeTiming();
      continue;
    }
    // Both snapshots must be taken before the scroll; the loop after the step compares against
    // them. If 0 to 10 were shown and then 1 to 11, only 11 counts as new.
    const std::set<int> before = ShownIndices(*list);
    const long long callbacksBefore = callbacks;
    list->ScrollToPosition(static_cast<float>(step) * kItemHeight);
    world.Step();
    for (int i : ShownIndices(*list))
      if (!before.count(i)) ++newlyVisible;
    // Adding differences leaves out the callbacks of the first fill and of each return to the top.
    measuredCallbacks += callbacks - callbacksBefore;
    ++frames;
  }
  // The library may call this function several times while it settles the iteration count; each
  // call overwrites the entry, so the last one stays.
  ScrollBenchStats& s = g_stats[std::to_string(entries)];
  s.callbacksPerFrame = frames ? static_cast<double>(measuredCallbacks) / static_cast<double>(frames) : 0;
  s.newlyVisiblePerFrame = frames ? static_cast<double>(newlyVisible) / static_cast<double>(frames) : 0;
  state.counters["callbacks/frame"] = s.callbacksPerFrame;
  state.counters["newly visible/frame"] = s.newlyVisiblePerFrame;
}
void BM_Scroll1000(benchmark::State& state) { ScrollOneItemPerFrame(state, 1000); }
void BM_Scroll100000(benchmark::State& state) { ScrollOneItemPerFrame(state, 100000); }
BENCHMARK(BM_Scroll1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Scroll100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& s = reporter.seconds;
  for (const auto& [entries, stats] : g_stats)
    std::printf("%s entries: %.3f render callbacks per frame, %.3f entries newly visible per frame\n",
                entries.c_str(), stats.callbacksPerFrame, stats.newlyVisiblePerFrame);
  const std::string small = "BM_Scroll1000", large = "BM_Scroll100000";
  // The counts are checked first because operator[] would insert a zero for a benchmark that a
  // filter left out.
  if (s.count(small) && s.count(large) && s[small] > 0)
    std::printf("frame time 100,000 / 1,000 entries: %.3f (goal: at most 1.2)\n", s[large] / s[small]);
  return 0;
}
