#pragma once
// UIVertex: one vertex of a UI graphic's mesh, in the graphic's rectangle
// coordinates (pixels of the canvas, y up, the rectangle's pivot at 0).
//
// Texture channels: uv0 samples the graphic's main texture; a text writes
// its glyph atlas page into uv0.z (-1 for a quad with no pixels, such as a
// rich-text quad placeholder) so a mesh spanning several pages draws each
// page with its own texture. uv1 samples the graphic's second texture where
// it has one (a text's quad texture); uv2 and uv3 are carried for effects.
//
// A copied value for scripts.
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"
#include "engine/render/RenderBatch.h"

namespace engine {

struct UIVertex {
  Vector3 position;
  Vector3 normal{0, 0, -1};
  Vector4 tangent{1, 0, 0, -1};
  Color32 color;
  Vector4 uv0;
  Vector4 uv1;
  Vector4 uv2;
  Vector4 uv3;

  // White, facing the viewer, at the origin: what a fresh vertex starts as.
  static UIVertex simpleVert() { return {}; }
};

}  // namespace engine
