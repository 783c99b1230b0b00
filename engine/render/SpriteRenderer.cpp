/*
 * Turns a sprite and its transform into one textured quad per camera pass. WorldCorners supplies
 * the four world points; bounds() wraps a box around them, while Collect() projects them and
 * submits them with colour, texture coordinates and an average depth.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/Transform.h"

namespace engine {

bool SpriteRenderer::WorldCorners(Vector3 (&corners)[4]) const {
  const Sprite* s = sprite_.get();
  if (!s) return false;
  const Vector2 size = s->size();
  const Vector2 pivot = s->pivot();
  // The pivot is a fraction of the size: width 2 and pivot 0.25 give x0 = -0.5 and x1 = 1.5, which
  // flipX turns into 0.5 and -1.5.
  float x0 = -pivot.x * size.x, x1 = (1 - pivot.x) * size.x;
  float y0 = -pivot.y * size.y, y1 = (1 - pivot.y) * size.y;
  // Flipping mirrors about the pivot.
  if (flipX_) x0 = -x0, x1 = -x1;
  if (flipY_) y0 = -y0, y1 = -y1;
  const Transform* t = transform();
  const Vector3 position = t->position();
  const Quaternion rotation = t->rotation();
  const Vector3 scale = t->lossyScale();
  const Vector3 local[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  // Scale comes first, then rotation, then position, so scaling follows the sprite's own axes.
  for (int i = 0; i < 4; ++i) corners[i] = position + rotation * Vector3::Scale(scale, local[i]);
  return true;
}

Bounds SpriteRenderer::bounds() const {
  Vector3 c[4];
  if (!WorldCorners(c)) return Bounds(transform()->position(), {});
  // Starts at a real corner; an empty box at the origin would stretch the bounds to include the
  // origin.
  Bounds b(c[0], {});
  for (const Vector3& p : c) b.Encapsulate(p);
  return b;
}

void SpriteRenderer::Collect(RenderPass& pass) {
  Vector3 c[4];
  if (!WorldCorners(c)) return;
  const Sprite* s = sprite_.get();
  const Texture2D* texture = s->texture().raw();
  const Rect r = s->rect();
  // The fallback of 1 avoids a division by zero when there is no texture or it has no width.
  const float tw = texture && texture->width() > 0 ? static_cast<float>(texture->width()) : 1.0f;
  const float th = texture && texture->height() > 0 ? static_cast<float>(texture->height()) : 1.0f;
  // Pixels to texture fractions: x from 32 to 64 in a 128 pixel wide texture gives 0.25 to 0.5.
  const Vector2 uv0{r.xMin() / tw, r.yMin() / th}, uv1{r.xMax() / tw, r.yMax() / th};
  Material* material = drawMaterial();
  const Color32 color = Color32::From(color_) * Color32::From(material ? material->tint() : Color::white());
  // Texture coordinates stay with the corner index, so flipped corners mirror the image. Project
  // fills in the positions below.
  RenderVertex v[4] = {
      {{}, color, {uv0.x, uv0.y}}, {{}, color, {uv1.x, uv0.y}}, {{}, color, {uv1.x, uv1.y}}, {{}, color, {uv0.x, uv1.y}}};
  float depth = 0, d;
  for (int i = 0; i < 4; ++i) {
    pass.Project(c[i], v[i].position.x, v[i].position.y, d);
    // One corner outside the near to far range drops the whole sprite.
    if (d < pass.view().nearClip || d > pass.view().farClip) return;
    // Four quarters make the mean: depths 2, 2, 4 and 4 give 3.
    depth += d * 0.25f;
  }
  pass.SubmitQuad(v, s->texture(), material, sorting(), depth);
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<SpriteRenderer>("engine", "SpriteRenderer")
      .Base<Renderer>()
      .Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::set_sprite)
      .Property("color", &SpriteRenderer::color, &SpriteRenderer::set_color)
      .Property("flipX", &SpriteRenderer::flipX, &SpriteRenderer::set_flipX)
      .Property("flipY", &SpriteRenderer::flipY, &SpriteRenderer::set_flipY);
}
