/*
 * Builds, tests and submits the mesh behind a UI element. Setters only raise one dirty flag;
 * Rebuild later turns it into a mesh through OnPopulateMesh and the modifiers on the object, and
 * Draw sends the mesh to the render pass as last built. Rebuild therefore has to run before Draw,
 * or the old picture is submitted. Raycast works on the component tree and not on the mesh.
 * Subclasses change the picture by overriding OnPopulateMesh, mainTexture or Draw.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/world/World.h"

namespace engine {

// Ensure runs at attach time so that rectTransform() has a component to find. Callers still test
// for null, since a graphic without an object has none.
void Graphic::OnAttached() {
  Behaviour::OnAttached();
  RectTransform::Ensure(gameObject());
}

void Graphic::set_color(Color c) {
  // An equal colour leaves the mesh alone, so setting the same colour every frame causes no
  // rebuild.
  if (c == color_) return;
  color_ = c;
  SetVerticesDirty();
}

void Graphic::set_material(Ref<Material> m) {
  material_ = std::move(m);
  // Unlike the colour, the material is not compared first, so setting the same one again still
  // marks the graphic. By default SetMaterialDirty ends in SetVerticesDirty, which means a
  // material change also rebuilds the mesh.
  SetMaterialDirty();
}

Ref<Texture2D> Graphic::mainTexture() const { return material_ ? material_->mainTexture() : Ref<Texture2D>{}; }

RectTransform* Graphic::rectTransform() const {
  return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* Graphic::canvas() const {
  // The walk starts at the graphic's own object and passes over canvases that are disabled or
  // inactive. Nothing is cached, so each call costs a climb through the parents.
  for (Transform* t = transform(); t; t = t->parent())
    if (GameObject* go = t->gameObject())
      if (auto* c = go->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return c;
  return nullptr;
}

float Graphic::canvasScale() const {
  Canvas* c = canvas();
  return c ? c->scaleFactor() : 1.0f;
}

void Graphic::SetVerticesDirty() { dirty_ = true; }

// All three are called because subclasses may override them separately; in this class they end in
// the same flag.
void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetMaterialDirty();
  SetVerticesDirty();
}

void Graphic::Rebuild() {
  if (!dirty_) return;
  // The flag is cleared before the mesh is filled. If OnPopulateMesh or a modifier marks the
  // graphic dirty again, the mark survives and the next Rebuild runs; clearing it at the end would
  // lose that request.
  dirty_ = false;
  ++rebuildCount_;
  mesh_.Clear();
  OnPopulateMesh(mesh_);
  if (!gameObject()) return;
  // A copy: a modifier may add or remove components.
  std::vector<Ref<Component>> components = gameObject()->components();
  for (auto& c : components) {
    auto* modifier = dynamic_cast<IMeshModifier*>(c.raw());
    if (!modifier || !c) continue;
    // A modifier that is also a Behaviour counts only while active and enabled; one that is not a
    // Behaviour has no such state and is applied. Each modifier receives the mesh as the one
    // before it left it, so component order changes the result.
    if (auto* b = dynamic_cast<Behaviour*>(c.raw()); b && !b->isActiveAndEnabled()) continue;
    InvokeGuarded("mesh effect", c.raw(), [&] { modifier->ModifyMesh(mesh_); });
  }
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  const Rect r = GetPixelAdjustedRect();
  vh.AddRectQuad(r, Color32::From(color_), {0, 0, 1, 1});
}

Rect Graphic::GetPixelAdjustedRect() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->rect() : Rect{};
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point) const {
  Canvas* c = canvas();
  Canvas* root = c ? c->rootCanvas() : nullptr;
  if (!root || !root->pixelPerfect() || root->renderMode() == Canvas::RenderMode::WorldSpace || !transform())
    return point;
  // Snap the point's screen position to whole pixels and come back.
  const Vector3 world = transform()->TransformPoint({point.x, point.y, 0});
  // Only x and y are rounded; z is kept so the way back lands on the same plane. A world position
  // of (10.4, 7.5) becomes (10, 8), as std::round takes halves away from zero.
  const Vector3 snapped{std::round(world.x), std::round(world.y), world.z};
  const Vector3 local = transform()->InverseTransformPoint(snapped);
  return {local.x, local.y};
}

// Climbs from the graphic to the top of the tree and stops at the first refusal. The rectangle is
// not tested here: GraphicRaycaster does that before it calls.
bool Graphic::Raycast(Vector2 screenPoint, Camera* eventCamera) {
  if (!isActiveAndEnabled()) return false;
  bool ignoreGroups = false;
  for (Transform* t = transform(); t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (!go) break;
    for (auto& c : go->components()) {
      if (!c) continue;
      auto* b = dynamic_cast<Behaviour*>(c.raw());
      if (b && !b->isActiveAndEnabled()) continue;
      if (auto* group = dynamic_cast<CanvasGroup*>(c.raw())) {
        // Once a group ignores its parents, every group met later is skipped, including further
        // ones on the same object. Other raycast filters higher up are still asked.
        if (ignoreGroups) continue;
        if (!group->blocksRaycasts()) return false;
        if (group->ignoreParentGroups()) ignoreGroups = true;
        continue;
      }
      if (auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.raw())) {
        // Starts as true, so a filter call that ends without giving an answer does not block the
        // point.
        bool valid = true;
        InvokeGuarded("raycast filter", c.raw(), [&] { valid = filter->IsRaycastLocationValid(screenPoint, eventCamera); });
        if (!valid) return false;
      }
    }
  }
  return true;
}

void Graphic::SubmitTriangles(const UIDrawContext& ctx, float alpha, const Ref<Texture2D>& texture, int uvChannel,
                              const std::function<bool(const UIVertex&)>& pick) {
  Transform* t = transform();
  if (!ctx.pass || !t) return;
  // The rectangle's plane is affine in world space: three points place it.
  const Vector3 o = t->TransformPoint({0, 0, 0});
  // The steps in world space for one local unit along x and y. A vertex at (3, 2) lands at o + 3 *
  // ex + 2 * ey, which saves a full transform per vertex. The vertex's own z is not used.
  const Vector3 ex = t->TransformPoint({1, 0, 0}) - o;
  const Vector3 ey = t->TransformPoint({0, 1, 0}) - o;
  scratchVertices_.clear();
  scratchIndices_.clear();
  const auto& verts = mesh_.vertices();
  const auto& idx = mesh_.indices();
  // Takes three indices at a time; one or two left over at the end are ignored.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const UIVertex& first = verts[static_cast<size_t>(idx[i])];
    // The first vertex decides for the whole triangle, so vertices that belong together must agree
    // on whatever pick reads. An empty pick lets every triangle through.
    if (pick && !pick(first)) continue;
    for (size_t k = 0; k < 3; ++k) {
      const UIVertex& v = verts[static_cast<size_t>(idx[i + k])];
      RenderVertex rv;
      const Vector3 w = o + ex * v.position.x + ey * v.position.y;
      rv.position = {w.x, w.y};
      rv.color = v.color;
      // Rounded, not truncated: 255 at alpha 0.5 gives 127.5 and is stored as 128. A negative
      // alpha counts as 0, and 1 or more leaves the vertex alpha as it is, so the result stays
      // within a byte.
      if (alpha < 1) rv.color.a = static_cast<uint8_t>(std::lround(rv.color.a * (alpha < 0 ? 0 : alpha)));
      const Vector4& uv = uvChannel == 1 ? v.uv1 : v.uv0;
      rv.uv = {uv.x, uv.y};
      // Vertices are written out again for each triangle, so the indices simply run 0, 1, 2 and
      // on. Two triangles sharing an edge become six vertices, and those left out by pick leave no
      // gaps.
      scratchIndices_.push_back(static_cast<int>(scratchVertices_.size()));
      scratchVertices_.push_back(rv);
    }
  }
  if (scratchIndices_.empty()) return;
  ctx.pass->Submit(scratchVertices_, scratchIndices_, texture, material_.get(), ctx.sorting, ctx.space, ctx.depth);
}

void Graphic::SubmitAll(const UIDrawContext& ctx, float alpha, const Ref<Texture2D>& texture, int uvChannel) {
  SubmitTriangles(ctx, alpha, texture, uvChannel, {});
}

void Graphic::Draw(const UIDrawContext& ctx, float alpha) { SubmitAll(ctx, alpha, mainTexture(), 0); }

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Graphic>("engine", "Graphic")
      .Base<Behaviour>()
      .Property("color", &Graphic::color, &Graphic::set_color)
      .Property("raycastTarget", &Graphic::raycastTarget, &Graphic::set_raycastTarget)
      .Property("material", [](const Graphic& g) { return g.material(); },
                [](Graphic& g, Ref<Material> m) { g.set_material(std::move(m)); })
      .Property("mainTexture", &Graphic::mainTexture)
      .Property("rectTransform", &Graphic::rectTransform)
      .Property("canvas", &Graphic::canvas)
      .Property("depth", &Graphic::depth)
      .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
      .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
      .Method("SetLayoutDirty", &Graphic::SetLayoutDirty)
      .Method("SetAllDirty", &Graphic::SetAllDirty)
      .Method("Rebuild", &Graphic::Rebuild)
      .Method("Raycast", [](Graphic& g, Vector2 sp, Camera* cam) { return g.Raycast(sp, cam); },
              {"sp", Arg("eventCamera", Value())})
      .Method("GetPixelAdjustedRect", &Graphic::GetPixelAdjustedRect)
      .Method("PixelAdjustPoint", &Graphic::PixelAdjustPoint, {"point"});
}
