#pragma once
// Graphic: a UI component that draws a mesh in its RectTransform
// (`engine.Graphic` for scripts; Image, RawImage and Text derive from it).
//
// Mesh: when something that changes the picture changes (colour, size,
// text, sprite), the graphic is marked dirty (SetVerticesDirty); the next
// Rebuild, run by its canvas before drawing and before raycasting, clears a
// VertexHelper, fills it with OnPopulateMesh and then hands it to every
// enabled mesh modifier on the same object (BaseMeshEffect), in component
// order. Positions are in the rectangle's coordinates (see UIVertex).
//
// Drawing: the canvas the graphic is under (the nearest active Canvas among
// its parents) draws its graphics in hierarchy order, parents before
// children, as coloured, textured triangles (Draw); `depth` is that order.
//
// Raycasts: a graphic with `raycastTarget` is hit where its rectangle
// contains the screen point and every raycast filter on its object and its
// parents (ICanvasRaycastFilter components that are enabled, canvas groups
// that block raycasts) accepts the point (Raycast).
#include <functional>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Color.h"
#include "engine/render/Material.h"
#include "engine/render/RenderBatch.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;
class RenderPass;

// A component that can refuse a raycast that reached its rectangle.
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) = 0;
};

// A component that rewrites the mesh of the graphic on its object.
class IMeshModifier {
 public:
  virtual ~IMeshModifier() = default;
  virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// Where a canvas draws its graphics in one pass.
struct UIDrawContext {
  RenderPass* pass = nullptr;
  SortingKey sorting;
  RenderSpace space = RenderSpace::Pixels;
  float depth = 0;  // World batches: their z
};

class Graphic : public Behaviour {
 public:
  Color color() const { return color_; }
  virtual void set_color(Color c);
  bool raycastTarget() const { return raycastTarget_; }
  void set_raycastTarget(bool v) { raycastTarget_ = v; }
  // Null: the default material.
  const Ref<Material>& material() const { return material_; }
  void set_material(Ref<Material> m);
  // The texture uv0 samples (none: white).
  virtual Ref<Texture2D> mainTexture() const;

  RectTransform* rectTransform() const;
  Canvas* canvas() const;
  // Draw order within its canvas as of the canvas's last collection; -1 before.
  int depth() const { return depth_; }

  virtual void SetVerticesDirty();
  virtual void SetMaterialDirty() { SetVerticesDirty(); }
  virtual void SetLayoutDirty() { SetVerticesDirty(); }
  void SetAllDirty();
  bool verticesDirty() const { return dirty_; }
  // Builds the mesh if it is dirty.
  void Rebuild();
  // The mesh as last built.
  const VertexHelper& mesh() const { return mesh_; }
  int rebuildCount() const { return rebuildCount_; }

  // The rectangle test and the raycast filters of the object and its parents.
  virtual bool Raycast(Vector2 screenPoint, Camera* eventCamera);
  Rect GetPixelAdjustedRect() const;
  // The point as the canvas snaps it to pixels (unchanged unless the root
  // canvas is pixel perfect and draws over the screen).
  Vector2 PixelAdjustPoint(Vector2 point) const;
  // The canvas's scale factor (1 without a canvas).
  float canvasScale() const;

  // Appends the built mesh to the pass.
  virtual void Draw(const UIDrawContext& ctx, float alpha);

  // Used by canvases.
  void set_depth(int d) { depth_ = d; }

 protected:
  Graphic() = default;
  // Fills `vh` with the mesh; the default is a quad over the rectangle in `color`.
  virtual void OnPopulateMesh(VertexHelper& vh);
  void OnAttached() override;
  void OnEnable() override { SetAllDirty(); }
  void OnDisable() override { SetAllDirty(); }

  // Submits the triangles of the mesh whose first vertex passes `pick`, with
  // `texture`; `uvChannel` 0 or 1 chooses uv0 or uv1.
  void SubmitTriangles(const UIDrawContext& ctx, float alpha, const Ref<Texture2D>& texture, int uvChannel,
                       const std::function<bool(const UIVertex&)>& pick);
  void SubmitAll(const UIDrawContext& ctx, float alpha, const Ref<Texture2D>& texture, int uvChannel);

  Color color_ = Color::white();

 private:
  bool raycastTarget_ = true;
  Ref<Material> material_;
  bool dirty_ = true;
  int depth_ = -1;
  int rebuildCount_ = 0;
  VertexHelper mesh_;
  std::vector<RenderVertex> scratchVertices_;
  std::vector<int> scratchIndices_;
};

}  // namespace engine
