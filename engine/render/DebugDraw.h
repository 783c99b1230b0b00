#pragma once
// DebugDraw: lines that callers draw for one frame (`engine.DebugDraw`),
// such as the rays of the character movers. A line added during a frame
// (its physics steps included) is drawn by every camera at the end of that
// frame, over the scene, one pixel wide; the next frame starts with an empty
// list. Off by default: while `enabled` is false DrawLine keeps nothing.
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"

namespace engine {

class DebugDraw {
 public:
  struct Line {
    Vector3 start;
    Vector3 end;
    Color color;
  };

  static void DrawLine(Vector3 start, Vector3 end, Color color = Color::white());
  static bool enabled();
  static void SetEnabled(bool on);
  // The lines of the current frame, in the order they were added.
  static std::vector<Line> lines();
};

}  // namespace engine
