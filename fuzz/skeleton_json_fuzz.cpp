// Skeleton data comes in content bundles: any bytes must read without a
// crash, and data that reads must pose, animate and mesh without reaching
// outside its lists.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/SkeletonJson.h"

namespace {

// Builds the atlas once and keeps it in a static shared pointer, so the raw pointer returned here
// stays valid for every later input.
const engine::Atlas* FuzzAtlas() {
  static std::shared_ptr<engine::Atlas> atlas = [] {
    std::string error;
    // Two named regions give attachments something to resolve against. "gun" is rotated, so the
    // rotated path is covered as well as the upright "body".
    return engine::Atlas::Parse("p.png\nsize: 64, 64\nbody\n  xy: 0, 0\n  size: 20, 30\ngun\n  rotate: true\n  xy: 24, 0\n  size: 16, 8\n",
                                error);
  }();
  return atlas.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const engine::Atlas* atlases[] = {FuzzAtlas()};
  auto skeletonData = engine::SkeletonJson::Read(text, atlases, 1, "fuzz", error);
  if (!skeletonData) {
    // A refusal has to explain itself in exactly one line: an empty message or one with a line
    // break counts as a failure.
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    // Without an atlas the same text may read; it must not crash either.
    engine::SkeletonJson::Read(text, {}, 0.01f, "fuzz", error);
    return 0;
  }
  engine::Skeleton skeleton(skeletonData);
  engine::AnimationState state(skeletonData);
  for (const auto& skin : skeletonData->skins) skeleton.SetSkin(skin);
  std::vector<float> world;
  for (const auto& animation : skeletonData->animations) {
    // Each animation takes over track 0 in turn, looping.
    state.SetAnimation(0, animation.get(), true);
    for (float t : {0.0f, 0.1f, 0.5f, 2.5f}) {
      state.Update(t);
      state.Apply(skeleton);
      // World transforms are refreshed after Apply, so the vertices computed below come from the
      // last applied pose.
      skeleton.UpdateWorldTransform();
    }
  }
  for (const engine::Slot& slot : skeleton.slots()) {
    const engine::Attachment* a = slot.attachment();
    if (!a) continue;
    if (a->kind() == engine::AttachmentKind::Region) {
      // Four corners with an x and a y each.
      float w[8];
      static_cast<const engine::RegionAttachment*>(a)->ComputeWorldVertices(slot.bone(), w);
    } else if (a->kind() == engine::AttachmentKind::Mesh) {
      const auto& m = *static_cast<const engine::MeshAttachment*>(a);
      world.assign(static_cast<size_t>(m.worldVerticesLength), 0);
      m.ComputeWorldVertices(slot, skeleton, world.data());
      // Vertex t occupies floats 2t and 2t+1. With a length of 8, index 3 ends at float 7 and
      // passes, while index 4 would need float 9 and aborts.
      for (int t : m.triangles)
        if (t < 0 || 2 * t + 1 >= m.worldVerticesLength) std::abort();
    }
  }
  return 0;
}
