#pragma once
// Attachments: what a slot shows. A region attachment is an image placed by
// position, rotation, scale and size in its slot's bone; a mesh attachment
// deforms an image over vertices bound to one bone or weighted over several.
// Other kinds (bounding boxes, points, paths, clipping) are kept by name and
// draw nothing.
//
// Ownership: attachments are engine objects shared by skins (Ref); a linked
// mesh keeps its parent mesh alive.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/skeleton/Atlas.h"

namespace engine {

class Bone;
class Slot;
class Skeleton;

enum class AttachmentKind { Region, Mesh, Other };

// How a clone is remapped onto a sprite (see Attachment::GetRemappedClone).
struct RemapOptions {
  bool premultiplyAlpha = true;
  bool cloneMeshAsLinked = true;
  // Keep the template's size (the image is stretched into it) instead of
  // sizing the clone by the sprite at the template's pixel density.
  bool useOriginalRegionSize = false;
  // Mesh uvs move by the sprite pivot's distance from the image centre.
  bool pivotShiftsMeshUVCoords = true;
};

class Attachment : public Object {
 public:
  explicit Attachment(std::string name) : Object(std::move(name)) {}
  virtual AttachmentKind kind() const { return AttachmentKind::Other; }
  virtual Ref<Attachment> Copy() const;
  // The region it draws (none for kinds that draw nothing).
  virtual const std::shared_ptr<AtlasRegion>& region() const;
  // A copy drawing from `region` instead (Other kinds copy unchanged).
  virtual Ref<Attachment> WithRegion(std::shared_ptr<AtlasRegion> region) const;

  // A copy drawing `sprite` instead of the template's image: the sprite
  // becomes a region whose page draws with a copy of `sourceMaterial` on the
  // sprite's texture (shared by clones onto the same texture). None (and
  // `error` set) for a kind that draws nothing or a sprite without texture.
  Ref<Attachment> GetRemappedClone(const Sprite& sprite, const Material* sourceMaterial, const RemapOptions& options,
                                   std::string& error) const;

  // Colour every attachment carries (times the slot's).
  Color color = Color::white();
  // Image path (name of the atlas region) as the data names it.
  std::string path;
  // Non-region kinds keep their type word ("boundingbox", ...).
  std::string typeName;
};

class RegionAttachment : public Attachment {
 public:
  using Attachment::Attachment;
  AttachmentKind kind() const override { return AttachmentKind::Region; }
  Ref<Attachment> Copy() const override;
  const std::shared_ptr<AtlasRegion>& region() const override { return region_; }
  Ref<Attachment> WithRegion(std::shared_ptr<AtlasRegion> region) const override;
  void SetRegion(std::shared_ptr<AtlasRegion> region);

  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 1, height = 1;

  // Corner offsets in bone space (bottom-left, top-left, top-right,
  // bottom-right; x, y each) from the fields and the region's stripping.
  // Call after changing any of them.
  void UpdateOffset();
  const float* offset() const { return offset_; }
  // Texture coordinates of the four corners, in the same order.
  const float* uvs() const { return uvs_; }
  // World positions of the corners through `bone` (8 floats).
  void ComputeWorldVertices(const Bone& bone, float* out) const;

 private:
  std::shared_ptr<AtlasRegion> region_;
  float offset_[8] = {};
  float uvs_[8] = {};
};

class MeshAttachment : public Attachment {
 public:
  using Attachment::Attachment;
  AttachmentKind kind() const override { return AttachmentKind::Mesh; }
  Ref<Attachment> Copy() const override;
  const std::shared_ptr<AtlasRegion>& region() const override { return region_; }
  Ref<Attachment> WithRegion(std::shared_ptr<AtlasRegion> region) const override;
  void SetRegion(std::shared_ptr<AtlasRegion> region);
  // Shares the parent's vertices, triangles and region uvs.
  void SetParentMesh(Ref<MeshAttachment> parent);
  const Ref<MeshAttachment>& parentMesh() const { return parent_; }

  // Unweighted: x, y per vertex in the slot's bone. Weighted (`bones` not
  // empty): per vertex, bones[k] = count n, then n bone indices; vertices
  // hold x, y, weight per bone entry.
  std::vector<int> bones;
  std::vector<float> vertices;
  // Uvs over the shown image, (0, 0) its top-left corner, 2 per vertex.
  std::vector<float> regionUVs;
  std::vector<int> triangles;
  int hullLength = 0;
  int worldVerticesLength = 0;  // 2 per vertex

  // Texture coordinates of the vertices on the region's page.
  const std::vector<float>& uvs() const { return uvs_; }
  void UpdateUVs();
  // Moves the region uvs before mapping (pivot shift of remapped clones).
  float uvShiftU = 0, uvShiftV = 0;
  void ComputeWorldVertices(const Slot& slot, const Skeleton& skeleton, float* out) const;

 private:
  std::shared_ptr<AtlasRegion> region_;
  Ref<MeshAttachment> parent_;
  std::vector<float> uvs_;
};

}  // namespace engine
