/*
 * Keeps a per-world list of lines for the current frame and turns them into thin quads on top of
 * what each camera draws. DrawLine fills the list while drawing is enabled, and SetEnabled
 * registers or removes the render submitter that reads it. The list is emptied lazily, by the
 * first DrawLine of a new frame, so readers compare the stored frame number with the current one
 * before using it.
 */
#include "engine/render/DebugDraw.h"

#include <cmath>
#include <limits>

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/RenderPass.h"
#include "engine/render/RenderSystem.h"
#include "engine/world/World.h"

namespace engine {

namespace {

// A world's lines and the submitter that draws them.
struct DebugLineState {
  bool enabled = false;
  int submitter = 0;
  long long frame = -1;
  std::vector<DebugDraw::Line> lines;

  // Forgets the lines of an earlier frame.
  void Roll(long long now) {
    if (frame == now) return;
    frame = now;
    lines.clear();
  }

  void Submit(RenderPass& pass, long long now) {
    // Without a new DrawLine the list still holds an earlier frame's lines, and this test keeps
    // them from being drawn again.
    if (!pass.camera() || frame != now) return;
    constexpr float kHalfWidth = 0.5f;  // pixels
    // Over everything else the camera draws.
    const SortingKey top{0, std::numeric_limits<int>::max()};
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    for (const DebugDraw::Line& line : lines) {
      float x0, y0, d0, x1, y1, d1;
      pass.Project(line.start, x0, y0, d0);
      pass.Project(line.end, x1, y1, d1);
      float dx = x1 - x0, dy = y1 - y0;
      const float len = std::sqrt(dx * dx + dy * dy);
      // A line seen end-on still shows as a dot.
      if (len > 1e-4f) {
        dx /= len;
        dy /= len;
      } else {
        dx = 1;
        dy = 0;
      }
      // The normal is the direction turned by 90 degrees, scaled to half the line's width.
      const float nx = -dy * kHalfWidth, ny = dx * kHalfWidth;
      const Color32 c = Color32::From(line.color);
      // The quad also reaches half a pixel past both ends: a line from (10, 20) to (14, 20) covers
      // x 9.5 to 14.5 and y 19.5 to 20.5, and a line of no length becomes a one-pixel square.
      const RenderVertex v[4] = {{{x0 + nx - dx * kHalfWidth, y0 + ny - dy * kHalfWidth}, c, {}},
                                 {{x1 + nx + dx * kHalfWidth, y1 + ny + dy * kHalfWidth}, c, {}},
                                 {{x1 - nx + dx * kHalfWidth, y1 - ny + dy * kHalfWidth}, c, {}},
                                 {{x0 - nx - dx * kHalfWidth, y0 - ny - dy * kHalfWidth}, c, {}}};
      pass.SubmitProjected(v, indices, {}, nullptr, top, std::min(d0, d1));
    }
  }
};

DebugLineState* CurrentDebugLines() {
  World* w = World::Current();
  return w ? &w->Service<DebugLineState>() : nullptr;
}

}  // namespace

void DebugDraw::DrawLine(Vector3 start, Vector3 end, Color color) {
  DebugLineState* s = CurrentDebugLines();
  if (!s || !s->enabled) return;
  World* w = World::Current();
  // Must run before the push, or the new line would join those of an earlier frame.
  s->Roll(w->time().frameCount);
  s->lines.push_back({start, end, color});
}

bool DebugDraw::enabled() {
  DebugLineState* s = CurrentDebugLines();
  return s && s->enabled;
}

void DebugDraw::SetEnabled(bool on) {
  DebugLineState* s = CurrentDebugLines();
  // Enabling twice must not add a second submitter, because only one id is kept for removal.
  if (!s || s->enabled == on) return;
  s->enabled = on;
  RenderSystem* rs = RenderSystem::Of();
  if (!rs) return;
  if (on) {
    World* w = World::Current();
    // The callback keeps plain pointers to the world and its line state, and asks for the frame
    // count at draw time.
    s->submitter = rs->AddSubmitter([s, w](RenderPass& pass) { s->Submit(pass, w->time().frameCount); });
  } else {
    rs->RemoveSubmitter(s->submitter);
    s->submitter = 0;
    // Otherwise lines added earlier in this frame would reappear if drawing were enabled again
    // before it ends.
    s->lines.clear();
  }
}

std::vector<DebugDraw::Line> DebugDraw::lines() {
  DebugLineState* s = CurrentDebugLines();
  World* w = World::Current();
  if (!s || !w || s->frame != w->time().frameCount) return {};
  return s->lines;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<DebugDraw>("engine", "DebugDraw")
      .Static()
      .Method("DrawLine", &DebugDraw::DrawLine, {"start", "end", Arg("color", Color::white())})
      .StaticProperty("enabled", &DebugDraw::enabled, &DebugDraw::SetEnabled);
}
