/*
 * Checks the order in which EventSystem merges hits from several raycasters. A test raycaster
 * reports a fixed list with chosen ranks, and the expected names show what is compared first:
 * raycaster priority, then sorting order, then depth, then the shorter distance.
 */
#include "engine/ui/BaseRaycaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/EventSystem.h"
#include "engine/world/World.h"

namespace engine {
namespace {

// Hits every object it was given, with the given ranks, wherever the pointer is.
class FixedRaycaster : public BaseRaycaster {
 public:
  struct Hit {
    Ref<GameObject> go;
    int sortingOrder;
    int depth;
    float distance;
  };
  std::vector<Hit> hits;
  int priority = 0;
  void Raycast(Vector2 pos, std::vector<RaycastResult>& out) override {
    for (const Hit& h : hits) {
      RaycastResult r;
      r.gameObject = h.go;
      r.module = this;
      r.sortingOrder = h.sortingOrder;
      r.depth = h.depth;
      r.distance = h.distance;
      r.screenPosition = pos;
      out.push_back(r);
    }
  }
  int sortOrderPriority() const override { return priority; }
};

TEST(BaseRaycaster, ResultsComeTopmostFirstAcrossRaycasters) {
  World world;
  EventSystem* es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  auto obj = [](const char* name) { return GameObject::Create(name).raw(); };
  GameObject *far = obj("far"), *near = obj("near"), *deep = obj("deep"), *ordered = obj("ordered"),
             *overlay = obj("overlay"), *gone = obj("gone");
  auto* scene = GameObject::Create("scene")->AddComponent<FixedRaycaster>();
  // Each winner is worse on a later rank: ordered is the farthest here at 30 but has the higher
  // sorting order, and deep at 20 lies behind near at 2 but has the greater depth.
  scene->hits = {{far, 0, 0, 9}, {near, 0, 0, 2}, {deep, 0, 5, 20}, {ordered, 1, 0, 30}, {gone, 9, 9, 0}};
  auto* hud = GameObject::Create("hud")->AddComponent<FixedRaycaster>();
  hud->hits = {{overlay, 0, 0, 100}};
  // Priority alone puts overlay first, since its distance of 100 is the largest.
  hud->priority = 1;
  auto* off = GameObject::Create("off")->AddComponent<FixedRaycaster>();
  off->hits = {{gone, 99, 99, 0}};
  off->set_enabled(false);
  // Destroyed while the hit lists still refer to it, so its high ranks must not bring it into the
  // results.
  Object::DestroyImmediate(gone);

  std::vector<RaycastResult> results;
  es->RaycastAll(Vector2(1, 2), results);
  std::vector<std::string> names;
  for (const RaycastResult& r : results) names.push_back(r.gameObject->name());
  EXPECT_EQ(names, (std::vector<std::string>{"overlay", "ordered", "deep", "near", "far"}));
  EXPECT_EQ(es->RaycastTopmost(Vector2(1, 2)), overlay);
  hud->set_enabled(false);
  EXPECT_EQ(es->RaycastTopmost(Vector2(1, 2)), ordered);
}

}  // namespace
}  // namespace engine
