/*
 * Gathers one pass's triangles in shared lists and joins them into draw calls. Begin stores the
 * view and empties the lists. The submit functions then append device-pixel vertices to vertices_
 * and call Commit, which takes the newest ones and either drops them for missing the viewport or
 * records an item over them. Draw sorts the items and merges neighbours. Begin has to run before
 * the first submission and again after a Draw, because Draw lets go of the references that hold
 * the items' textures and materials.
 */
#include "engine/render/RenderPass.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/SortingLayer.h"

namespace engine {

void RenderPass::Begin(const PassView& view, Texture2D* errorSign) {
  view_ = view;
  inverseRotation_ = view.rotation.Inverse();
  // For a perspective view this is the half height at depth 1: a field of view of 60 gives tan(30
  // degrees), about 0.577, which Project multiplies by the depth.
  halfHeight_ = view.orthographic ? view.orthographicSize
                                  : std::tan(view.fieldOfView * 0.5f * Quaternion::kDegToRad);
  errorSign_ = errorSign;
  vertices_.clear();
  indices_.clear();
  items_.clear();
  keep_.clear();
  lastKeptTexture_ = lastKeptMaterial_ = nullptr;
}

void RenderPass::Project(Vector3 world, float& x, float& y, float& depth) const {
  Vector3 v = inverseRotation_ * (world - view_.position);
  depth = v.z;
  // The clamp keeps points at or behind the camera from dividing by zero or mirroring. `depth`
  // keeps the true value, so callers can still reject them by the near plane.
  float half = view_.orthographic ? halfHeight_ : halfHeight_ * std::max(v.z, 1e-5f);
  float nx = half != 0 ? v.x / (half * view_.aspect) : 0;
  float ny = half != 0 ? v.y / half : 0;
  const PixelRect& vp = view_.viewport;
  x = static_cast<float>(vp.x) + (nx + 1) * 0.5f * static_cast<float>(vp.width);
  float up = static_cast<float>(vp.y) + (ny + 1) * 0.5f * static_cast<float>(vp.height);
  y = static_cast<float>(view_.targetHeight) - up;
}

Texture2D* RenderPass::GrayOf(Texture2D* texture) {
  // Copies of textures that are gone go with them.
  std::erase_if(grayCopies_, [](const auto& entry) { return !entry.second.source; });
  // A new entry has no gray copy yet, which forces the fill below; later calls reuse the copy
  // until the version moves.
  GrayCopy& copy = grayCopies_[texture];
  if (!copy.gray || copy.version != texture->version()) {
    const int w = texture->width(), h = texture->height();
    if (!copy.gray || copy.gray->width() != w || copy.gray->height() != h)
      copy.gray = MakeRef<Texture2D>(w, h, texture->name() + " (gray)");
    const std::vector<uint8_t>& from = texture->pixels();
    std::vector<uint8_t>& to = copy.gray->pixels();
    to.resize(from.size());
    // The same weights the UI's gray-out gives text colours.
    for (size_t i = 0; i + 3 < from.size(); i += 4) {
      // Example: (100, 200, 50) gives 22.2 + 141.4 + 3.55 = 167.15, stored as 167 after rounding.
      const float v = from[i] * 0.222f + from[i + 1] * 0.707f + from[i + 2] * 0.071f;
      const uint8_t g = static_cast<uint8_t>(std::min(255.0f, v + 0.5f));
      to[i] = to[i + 1] = to[i + 2] = g;
      to[i + 3] = from[i + 3];
    }
    copy.source = Ref<Texture2D>(texture);
    copy.version = texture->version();
  }
  return copy.gray.raw();
}

Texture2D* RenderPass::Resolve(const Ref<Texture2D>& texture) {
  // raw() separates "no texture", drawn untextured, from a texture that was set but has since been
  // destroyed, which gets the error sign.
  if (!texture.raw()) return nullptr;
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return errorSign_;
  return texture.raw();
}

void RenderPass::Commit(Texture2D* texture, Material* material, SortingKey sorting, float depth, uint32_t vertexCount,
                        std::span<const int> indices) {
  // The caller must have just appended these vertices, as they are found by counting back from the
  // end.
  const uint32_t first = static_cast<uint32_t>(vertices_.size()) - vertexCount;
  // Leave out what lies wholly outside the viewport.
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (uint32_t i = first; i < first + vertexCount; ++i) {
    const Vector2& p = vertices_[i].position;
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const PixelRect& vp = view_.viewport;
  // The viewport counts from the bottom and vertices from the top: target height 100, viewport y
  // 10 and height 30 give a top of 60 and a bottom of 90.
  const float top = static_cast<float>(view_.targetHeight - vp.y - vp.height);
  // Touching an edge counts as inside. With no vertices the bounds stay infinite, the test fails
  // and nothing is recorded.
  if (!(maxX >= static_cast<float>(vp.x) && minX <= static_cast<float>(vp.x + vp.width) && maxY >= top &&
        minY <= top + static_cast<float>(vp.height))) {
    vertices_.resize(first);
    return;
  }
  // A gray-out material shows black vertices as the texture's grayscale.
  if (texture && material && material->shader() && material->shader()->graysBlack()) {
    // One vertex that isn't black keeps the original texture for the whole item.
    bool black = true;
    for (uint32_t i = first; i < first + vertexCount && black; ++i) {
      const Color32& c = vertices_[i].color;
      black = c.r == 0 && c.g == 0 && c.b == 0;
    }
    if (black) {
      texture = GrayOf(texture);
      // Vertex colours multiply the texture, so black would hide the gray copy; white shows it
      // unchanged, and alpha is left alone.
      for (uint32_t i = first; i < first + vertexCount; ++i) {
        Color32& c = vertices_[i].color;
        c.r = c.g = c.b = 255;
      }
    }
  }
  // Only the last kept object is compared, so alternating textures are simply held more than once.
  // A gray copy is held too, so dropping it from the cache can't free it before Draw.
  if (texture && texture != lastKeptTexture_) keep_.emplace_back(texture), lastKeptTexture_ = texture;
  if (material && material != lastKeptMaterial_) keep_.emplace_back(material), lastKeptMaterial_ = material;
  const uint32_t firstIndex = static_cast<uint32_t>(indices_.size());
  // Indices stay relative to the item's own first vertex; Draw shifts them when it joins items.
  indices_.insert(indices_.end(), indices.begin(), indices.end());
  items_.push_back({SortingLayer::GetLayerValueFromID(sorting.layerID), sorting.order, depth,
                    static_cast<uint32_t>(items_.size()), texture, material, first, vertexCount, firstIndex,
                    static_cast<uint32_t>(indices.size())});
}

void RenderPass::Submit(const RenderBatch& batch) {
  Submit(batch.vertices, batch.indices, batch.texture, batch.material.get(), batch.sorting, batch.space, batch.depth);
}

void RenderPass::Submit(std::span<const RenderVertex> vertices, std::span<const int> indices,
                        const Ref<Texture2D>& texture, Material* material, SortingKey sorting, RenderSpace space,
                        float depth) {
  if (vertices.empty() || indices.empty() || indices.size() % 3 != 0) return;
  // Checked before anything is copied, so one bad index drops the whole batch and leaves the lists
  // untouched.
  for (int index : indices)
    if (index < 0 || static_cast<size_t>(index) >= vertices.size()) return;
  if (space == RenderSpace::World && !view_.camera) return;
  Material* m = material ? material : Material::Default();
  const Color32 tint = m ? Color32::From(m->tint()) : Color32();
  const bool tinted = !(tint == Color32());
  const size_t first = vertices_.size();
  // Pixels batches keep depth 0, so within a layer and order they sort by submission. World
  // batches take the depth of their last vertex.
  float sortDepth = 0;
  for (RenderVertex v : vertices) {
    if (tinted) v.color = v.color * tint;
    if (space == RenderSpace::World) {
      Project({v.position.x, v.position.y, depth}, v.position.x, v.position.y, sortDepth);
      // Nothing is cut at the planes: one vertex beyond either drops the whole batch, and the
      // resize takes back those already added.
      if (sortDepth < view_.nearClip || sortDepth > view_.farClip) {
        vertices_.resize(first);
        return;
      }
    } else {
      v.position.y = static_cast<float>(view_.targetHeight) - v.position.y;
    }
    vertices_.push_back(v);
  }
  Commit(Resolve(texture), m, sorting, sortDepth, static_cast<uint32_t>(vertices.size()), indices);
}

void RenderPass::SubmitProjected(std::span<const RenderVertex> vertices, std::span<const int> indices,
                                 const Ref<Texture2D>& texture, Material* material, SortingKey sorting, float depth) {
  // Vertices and indices are taken as they come: the caller must pass whole triangles with indices
  // inside `vertices`, and do its own near and far test.
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  Commit(Resolve(texture), material ? material : Material::Default(), sorting, depth,
         static_cast<uint32_t>(vertices.size()), indices);
}

void RenderPass::SubmitQuad(const RenderVertex (&corners)[4], const Ref<Texture2D>& texture, Material* material,
                            SortingKey sorting, float depth) {
  // The smallest x + y is the top-left corner of an upright rectangle; on a tie the earlier corner
  // wins.
  int start = 0;
  for (int i = 1; i < 4; ++i) {
    const Vector2& p = corners[i].position;
    const Vector2& best = corners[start].position;
    if (p.x + p.y < best.x + best.y) start = i;
  }
  const Vector2 a = corners[0].position, b = corners[1].position, c = corners[2].position;
  const float turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
  // A step of 3 walks backwards modulo 4. Corners (0,10), (10,10), (10,0), (0,0) have start 3 and
  // turn -100, so they are taken as 3, 2, 1, 0: (0,0), (10,0), (10,10), (0,10).
  const int step = turn >= 0 ? 1 : 3;  // y grows downwards: a positive turn is clockwise
  RenderVertex ordered[4];
  for (int i = 0; i < 4; ++i) ordered[i] = corners[(start + i * step) % 4];
  static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
  SubmitProjected(ordered, kQuad, texture, material, sorting, depth);
}

void RenderPass::SubmitMesh(const Mesh& mesh, Vector3 position, Quaternion rotation, Vector3 scale, Material* material,
                            SortingKey sorting, int subMesh) {
  if (!view_.camera || mesh.vertexCount() == 0 || mesh.triangles().empty() || !mesh.CheckDrawable()) return;
  Material* m = material ? material : Material::Default();
  const Color32 tint = m ? Color32::From(m->tint()) : Color32();
  const auto& positions = mesh.vertices();
  const auto& colors = mesh.colors();
  const auto& uvs = mesh.uv();
  // Colours or uvs count only when there is one per vertex; otherwise the defaults are used.
  const bool hasColors = colors.size() == positions.size();
  const bool hasUvs = uvs.size() == positions.size();
  const size_t first = vertices_.size();
  for (size_t i = 0; i < positions.size(); ++i) {
    RenderVertex v;
    float d;
    Project(position + rotation * Vector3::Scale(scale, positions[i]), v.position.x, v.position.y, d);
    if (d < view_.nearClip || d > view_.farClip) {
      vertices_.resize(first);
      return;
    }
    v.color = (hasColors ? Color32::From(colors[i]) : Color32()) * tint;
    if (hasUvs) v.uv = uvs[i];
    vertices_.push_back(v);
  }
  // The mesh sorts by the depth of its position, not of its vertices; x and y are unused.
  float x, y, depth;
  Project(position, x, y, depth);
  // A sub-mesh still brings all the mesh's vertices, so the viewport test covers the whole mesh.
  Commit(Resolve(m ? m->mainTexture() : Ref<Texture2D>()), m, sorting, depth, static_cast<uint32_t>(positions.size()),
         subMesh < 0 ? std::span<const int>(mesh.triangles()) : mesh.SubMeshTriangles(subMesh));
}

int RenderPass::Draw(RenderDevice& device) {
  sorted_.resize(items_.size());
  for (uint32_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
  std::sort(sorted_.begin(), sorted_.end(), [this](uint32_t a, uint32_t b) {
    const Item& x = items_[a];
    const Item& y = items_[b];
    if (x.layerValue != y.layerValue) return x.layerValue < y.layerValue;
    if (x.order != y.order) return x.order < y.order;
    if (x.depth != y.depth) return x.depth > y.depth;  // farther first
    // `seq` is unique, so ties keep submission order even though std::sort isn't stable.
    return x.seq < y.seq;
  });
  int calls = 0;
  size_t i = 0;
  while (i < sorted_.size()) {
    const Item& head = items_[sorted_[i]];
    drawVertices_.clear();
    drawIndices_.clear();
    size_t j = i;
    // Only neighbours in sorted order join: with one material, textures A, A, B, A make three
    // calls, since moving the last A forward would change what covers what.
    for (; j < sorted_.size(); ++j) {
      const Item& it = items_[sorted_[j]];
      if (it.texture != head.texture || it.material != head.material) break;
      // After a first item of 4 vertices, the next item's index 0 becomes 4.
      const int base = static_cast<int>(drawVertices_.size());
      drawVertices_.insert(drawVertices_.end(), vertices_.begin() + it.firstVertex,
                           vertices_.begin() + it.firstVertex + it.vertexCount);
      for (uint32_t k = it.firstIndex; k < it.firstIndex + it.indexCount; ++k) drawIndices_.push_back(base + indices_[k]);
    }
    device.DrawTriangles(head.texture, drawVertices_.data(), static_cast<int>(drawVertices_.size()),
                         drawIndices_.data(), static_cast<int>(drawIndices_.size()));
    ++calls;
    i = j;
  }
  keep_.clear();
  lastKeptTexture_ = lastKeptMaterial_ = nullptr;
  return calls;
}

}  // namespace engine
