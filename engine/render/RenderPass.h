#pragma once
// RenderPass: what one camera (or the screen overlay) draws in one frame.
// Everything drawn in the pass is gathered first, then sorted by its
// SortingKey (layer value, order, far to near, submission order) and drawn
// in that order, with neighbours that share a texture and a material joined
// into one draw call.
//
// Renderers and submitters (see RenderSystem) add to the pass with Submit;
// World batches are projected through the pass's camera, Pixels batches are
// in pixels of the pass's target. Triangles entirely outside the camera's
// viewport, or outside its near and far planes, are left out.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/render/RenderBatch.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class Camera;
class Mesh;

// How a pass maps world points onto its target.
struct PassView {
  Camera* camera = nullptr;  // null: the screen overlay (Pixels batches only)
  Vector3 position;
  Quaternion rotation;
  bool orthographic = true;
  float orthographicSize = 5;
  float fieldOfView = 60;
  float aspect = 1;
  float nearClip = 0.3f;
  float farClip = 1000;
  int cullingMask = -1;
  // The viewport in target pixels, bottom-left origin.
  PixelRect viewport;
  int targetWidth = 1;
  int targetHeight = 1;
};

class RenderPass {
 public:
  // Starts a pass (the lists are kept between passes to save allocations).
  void Begin(const PassView& view, Texture2D* errorSign);
  const PassView& view() const { return view_; }
  Camera* camera() const { return view_.camera; }
  bool SeesLayer(int layer) const {
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(view_.cullingMask) >> layer) & 1u);
  }

  void Submit(const RenderBatch& batch);
  // The same without a batch object, for callers that keep their own lists.
  // `texture` null draws untextured; a texture that is destroyed or has no
  // pixels draws the error sign. `material` null means the default one.
  void Submit(std::span<const RenderVertex> vertices, std::span<const int> indices, const Ref<Texture2D>& texture,
              Material* material, SortingKey sorting, RenderSpace space, float depth = 0);
  // A mesh placed by position, rotation and scale (what mesh renderers and
  // Graphics.DrawMesh draw): its colours times `material`'s tint, its uvs on
  // the material's main texture. `subMesh` -1 draws every triangle, else
  // that sub-mesh's alone.
  void SubmitMesh(const Mesh& mesh, Vector3 position, Quaternion rotation, Vector3 scale, Material* material,
                  SortingKey sorting, int subMesh = -1);

  // Vertices a renderer projected itself (device pixels, see Project) and
  // coloured (tint included); `depth` is the view depth it sorts by.
  void SubmitProjected(std::span<const RenderVertex> vertices, std::span<const int> indices,
                       const Ref<Texture2D>& texture, Material* material, SortingKey sorting, float depth);

  // A projected quad (corners in order around it). The corners are put in
  // the order the software back end blits exactly when the quad is an
  // upright rectangle (top-left first, clockwise on the screen); SDL's
  // software triangle fill may sample a texel off for other shapes.
  void SubmitQuad(const RenderVertex (&corners)[4], const Ref<Texture2D>& texture, Material* material,
                  SortingKey sorting, float depth);

  // World point to device pixels (top-left origin) and depth along the view.
  void Project(Vector3 world, float& x, float& y, float& depth) const;

  // Sorts, batches and draws what was submitted; returns the draw calls made.
  int Draw(RenderDevice& device);
  size_t itemCount() const { return items_.size(); }

 private:
  struct Item {
    int layerValue;
    int order;
    float depth;
    uint32_t seq;
    Texture2D* texture;
    Material* material;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndex;
    uint32_t indexCount;
  };
  Texture2D* Resolve(const Ref<Texture2D>& texture);
  // The grayscale copy of `texture`, made again when its pixels change.
  Texture2D* GrayOf(Texture2D* texture);
  // Adds an item over the last `vertexCount` vertices of vertices_ (already
  // in device pixels) unless all of them lie outside the viewport.
  void Commit(Texture2D* texture, Material* material, SortingKey sorting, float depth, uint32_t vertexCount,
              std::span<const int> indices);

  PassView view_;
  Quaternion inverseRotation_;
  float halfHeight_ = 1;  // orthographic half height, or tan of half the field of view
  Texture2D* errorSign_ = nullptr;
  std::vector<RenderVertex> vertices_;
  std::vector<int> indices_;
  std::vector<Item> items_;
  std::vector<uint32_t> sorted_;
  std::vector<RenderVertex> drawVertices_;
  std::vector<int> drawIndices_;
  // Keeps what the items point at alive until the pass is drawn.
  std::vector<Ref<Object>> keep_;
  const Object* lastKeptTexture_ = nullptr;
  const Object* lastKeptMaterial_ = nullptr;
  struct GrayCopy {
    Ref<Texture2D> source;
    uint64_t version = 0;
    Ref<Texture2D> gray;
  };
  std::unordered_map<const Texture2D*, GrayCopy> grayCopies_;
};

}  // namespace engine
