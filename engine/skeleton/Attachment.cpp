/*
 * Turns attachments into drawable corners and texture coordinates, and makes copies of them that
 * show another image. GetRemappedClone is the main path: it wraps a sprite as an AtlasRegion,
 * copies the template attachment and hands the region to SetRegion, which refreshes the derived
 * data. Region attachments cache four bone-local corners in offset_, while meshes keep their
 * source coordinates in regionUVs and derive uvs_ from them. ComputeWorldVertices then carries the
 * points through the bones into world space. Fields must be set before SetRegion, or the derived
 * values miss them.
 */
#include "engine/skeleton/Attachment.h"

#include <cmath>
#include <map>
#include <utility>

#include "engine/core/Format.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/skeleton/Skeleton.h"

namespace engine {

namespace {

// Attachment rotation is in degrees, while cos and sin take radians.
constexpr float kAttachDegToRad = 3.14159265358979f / 180.0f;

// region() returns a reference, so the empty pointer has to outlive the call.
const std::shared_ptr<AtlasRegion>& NoRegion() {
  static const std::shared_ptr<AtlasRegion> none;
  return none;
}

// Clones onto one texture from one source material share a page (and so a
// material), so they draw together.
std::shared_ptr<AtlasPage> SpritePage(const Ref<Texture2D>& texture, const Material* source) {
  // Weak pointers let a page go once no region uses it. The key pairs the instance IDs of texture
  // and source material, with 0 for no source.
  static std::map<std::pair<int, int>, std::weak_ptr<AtlasPage>> pages;
  const std::pair<int, int> key{texture->GetInstanceID(), source ? source->GetInstanceID() : 0};
  if (auto it = pages.find(key); it != pages.end())
    if (auto page = it->second.lock(); page && page->texture.get() == texture.get() && page->material &&
                                       !page->material->IsDestroyed())
      return page;
  // Expired entries are cleared only when a new page is about to be made, which keeps the map from
  // growing with dead keys.
  for (auto it = pages.begin(); it != pages.end();) it = it->second.expired() ? pages.erase(it) : std::next(it);
  auto page = std::make_shared<AtlasPage>();
  page->name = texture->name();
  page->width = texture->width();
  page->height = texture->height();
  page->texture = texture;
  page->material = source ? Material::Copy(*source) : MakeRef<Material>(nullptr);
  page->material->set_name(texture->name());
  page->material->set_mainTexture(texture);
  pages[key] = page;
  return page;
}

std::shared_ptr<AtlasRegion> SpriteRegion(const Sprite& sprite, const Material* source, bool premultiplied) {
  const Ref<Texture2D>& texture = sprite.texture();
  auto region = std::make_shared<AtlasRegion>();
  region->name = sprite.name();
  region->page = SpritePage(texture, source);
  const Rect r = sprite.rect();
  region->x = static_cast<int>(std::lround(r.x));
  region->width = static_cast<int>(std::lround(r.width));
  region->height = static_cast<int>(std::lround(r.height));
  // Sprite rectangles count from the bottom, atlas regions from the top.
  region->y = texture->height() - static_cast<int>(std::lround(r.y)) - region->height;
  // A sprite counts as unstripped, so its original size equals its own size and the offsets stay
  // 0.
  region->originalWidth = region->width;
  region->originalHeight = region->height;
  region->premultipliedAlpha = premultiplied;
  region->UpdateUVs();
  return region;
}

}  // namespace

Ref<Attachment> Attachment::Copy() const {
  auto a = MakeRef<Attachment>(name());
  a->color = color;
  a->path = path;
  a->typeName = typeName;
  return a;
}

const std::shared_ptr<AtlasRegion>& Attachment::region() const { return NoRegion(); }

// The base kind has no image, so the region is ignored and the result is a plain copy.
Ref<Attachment> Attachment::WithRegion(std::shared_ptr<AtlasRegion>) const { return Copy(); }

Ref<Attachment> Attachment::GetRemappedClone(const Sprite& sprite, const Material* sourceMaterial,
                                             const RemapOptions& options, std::string& error) const {
  // The static casts below rely on this: past it, the kind is either a region or a mesh.
  if (kind() == AttachmentKind::Other) {
    error = Format("Attachment {0}: a {1} attachment draws no image to remap", name(), typeName);
    return {};
  }
  if (!sprite.texture() || sprite.texture()->width() <= 0) {
    error = Format("Attachment {0}: sprite {1} has no texture", name(), sprite.name());
    return {};
  }
  auto region = SpriteRegion(sprite, sourceMaterial, options.premultiplyAlpha);
  if (kind() == AttachmentKind::Region) {
    const auto& self = static_cast<const RegionAttachment&>(*this);
    Ref<Attachment> copy = self.Copy();
    auto* clone = static_cast<RegionAttachment*>(copy.get());
    if (!options.useOriginalRegionSize) {
      // The new image at the template's density of skeleton units per pixel.
      const auto& old = self.region();
      // If the old image was 100 pixels wide and drawn 50 units wide, a pixel is 0.5 units, and a
      // new 60 pixel image becomes 30 units wide. A template without a region uses the sprite's
      // pixels per unit instead. With useOriginalRegionSize the template's box is kept and the new
      // image is stretched into it.
      const float perPixelX = old ? self.width / old->originalWidth : 1.0f / sprite.pixelsPerUnit();
      const float perPixelY = old ? self.height / old->originalHeight : 1.0f / sprite.pixelsPerUnit();
      clone->width = region->originalWidth * perPixelX;
      clone->height = region->originalHeight * perPixelY;
    }
    // Comes after the size change, because SetRegion computes the corners from width and height.
    clone->SetRegion(std::move(region));
    return copy;
  }
  const auto& self = static_cast<const MeshAttachment&>(*this);
  Ref<MeshAttachment> clone;
  if (options.cloneMeshAsLinked) {
    clone = MakeRef<MeshAttachment>(name());
    clone->color = color;
    clone->path = path;
    // A template that is itself linked passes on its own parent, so the clone links to that mesh
    // and not to a link in between.
    clone->SetParentMesh(self.parentMesh() ? self.parentMesh() : Ref<MeshAttachment>(const_cast<MeshAttachment*>(&self)));
  } else {
    Ref<Attachment> copy = self.Copy();
    clone = Ref<MeshAttachment>(static_cast<MeshAttachment*>(copy.get()));
  }
  if (options.pivotShiftsMeshUVCoords) {
    // A centred pivot (0.5, 0.5) shifts nothing. The pivot's y counts from the bottom and the
    // image's v from the top, hence the opposite sign: a pivot y of 0.75 gives -0.25. Must be set
    // before SetRegion, which builds the coordinates.
    clone->uvShiftU = sprite.pivot().x - 0.5f;
    clone->uvShiftV = 0.5f - sprite.pivot().y;
  }
  clone->SetRegion(std::move(region));
  return Ref<Attachment>(clone.get());
}

// --- region attachments ---

Ref<Attachment> RegionAttachment::Copy() const {
  auto a = MakeRef<RegionAttachment>(name());
  a->color = color;
  a->path = path;
  a->typeName = typeName;
  a->x = x;
  a->y = y;
  a->rotation = rotation;
  a->scaleX = scaleX;
  a->scaleY = scaleY;
  a->width = width;
  a->height = height;
  // Last, since it rebuilds the corners and texture coordinates from the fields copied above. The
  // region itself is shared, not copied.
  a->SetRegion(region_);
  return a;
}

Ref<Attachment> RegionAttachment::WithRegion(std::shared_ptr<AtlasRegion> region) const {
  Ref<Attachment> copy = Copy();
  static_cast<RegionAttachment*>(copy.get())->SetRegion(std::move(region));
  return copy;
}

// With a null region uvs_ keep their old values, and the corners span the full width and height.
void RegionAttachment::SetRegion(std::shared_ptr<AtlasRegion> region) {
  region_ = std::move(region);
  if (region_) {
    const AtlasRegion& r = *region_;
    float u, v;
    // Bottom-left, top-left, top-right, bottom-right of the shown image.
    const float corners[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      r.MapUV(corners[i * 2], corners[i * 2 + 1], u, v);
      uvs_[i * 2] = u;
      uvs_[i * 2 + 1] = v;
    }
  }
  UpdateOffset();
}

// Rebuilds the cached corners, so it has to run after a change to position, rotation, scale or
// size; the plain fields don't trigger it.
void RegionAttachment::UpdateOffset() {
  float left = -width / 2, bottom = -height / 2, right = width / 2, top = height / 2;
  if (region_ && region_->originalWidth > 0 && region_->originalHeight > 0) {
    // The stripped image inside the original's box.
    const float sx = width / region_->originalWidth, sy = height / region_->originalHeight;
    // With width 42, original width 42, offset 1 and region width 40, the scale is 1, left goes
    // from -21 to -20 and right becomes 20.
    left += region_->offsetX * sx;
    bottom += region_->offsetY * sy;
    right = left + region_->width * sx;
    top = bottom + region_->height * sy;
  }
  left *= scaleX;
  right *= scaleX;
  bottom *= scaleY;
  top *= scaleY;
  const float r = rotation * kAttachDegToRad;
  const float cs = std::cos(r), sn = std::sin(r);
  const float px[4] = {left, left, right, right};
  const float py[4] = {bottom, top, top, bottom};
  for (int i = 0; i < 4; ++i) {
    // Scale was applied to the edges above, rotation comes next and the position last, so x and y
    // are neither scaled nor turned.
    offset_[i * 2] = px[i] * cs - py[i] * sn + x;
    offset_[i * 2 + 1] = px[i] * sn + py[i] * cs + y;
  }
}

// Writes x and y for four corners, so out needs room for 8 floats.
void RegionAttachment::ComputeWorldVertices(const Bone& bone, float* out) const {
  for (int i = 0; i < 4; ++i) bone.LocalToWorld(offset_[i * 2], offset_[i * 2 + 1], out[i * 2], out[i * 2 + 1]);
}

// --- mesh attachments ---

Ref<Attachment> MeshAttachment::Copy() const {
  auto a = MakeRef<MeshAttachment>(name());
  a->color = color;
  a->path = path;
  a->typeName = typeName;
  a->bones = bones;
  a->vertices = vertices;
  a->regionUVs = regionUVs;
  a->triangles = triangles;
  a->hullLength = hullLength;
  a->worldVerticesLength = worldVerticesLength;
  a->uvShiftU = uvShiftU;
  a->uvShiftV = uvShiftV;
  a->parent_ = parent_;
  // Comes after regionUVs and the shifts, from which it derives uvs_.
  a->SetRegion(region_);
  return a;
}

Ref<Attachment> MeshAttachment::WithRegion(std::shared_ptr<AtlasRegion> region) const {
  Ref<Attachment> copy = Copy();
  static_cast<MeshAttachment*>(copy.get())->SetRegion(std::move(region));
  return copy;
}

void MeshAttachment::SetRegion(std::shared_ptr<AtlasRegion> region) {
  region_ = std::move(region);
  UpdateUVs();
}

// Takes copies of the parent's geometry, so later edits to the parent's arrays don't arrive here
// until this is called again. A null parent only removes the link and leaves the geometry as it
// is.
void MeshAttachment::SetParentMesh(Ref<MeshAttachment> parent) {
  parent_ = std::move(parent);
  if (parent_) {
    bones = parent_->bones;
    vertices = parent_->vertices;
    regionUVs = parent_->regionUVs;
    triangles = parent_->triangles;
    hullLength = parent_->hullLength;
    worldVerticesLength = parent_->worldVerticesLength;
  }
  UpdateUVs();
}

// Starts from regionUVs each time and leaves them unchanged, so repeated calls don't add the shift
// twice. The index test skips an odd value at the end.
void MeshAttachment::UpdateUVs() {
  uvs_.resize(regionUVs.size());
  for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
    const float iu = regionUVs[i] + uvShiftU, iv = regionUVs[i + 1] + uvShiftV;
    if (region_)
      region_->MapUV(iu, iv, uvs_[i], uvs_[i + 1]);
    else {
      uvs_[i] = iu;
      // Without a region the image is the whole texture, and only the direction of v is turned:
      // 0.25 from the top becomes 0.75 from the bottom.
      uvs_[i + 1] = 1 - iv;
    }
  }
}

// Writes worldVerticesLength floats to out. An empty bones list means plain x, y pairs that follow
// the slot's bone; otherwise the points are weighted over several bones.
void MeshAttachment::ComputeWorldVertices(const Slot& slot, const Skeleton& skeleton, float* out) const {
  const int count = worldVerticesLength / 2;
  if (bones.empty()) {
    const Bone& bone = slot.bone();
    for (int i = 0; i < count; ++i) bone.LocalToWorld(vertices[i * 2], vertices[i * 2 + 1], out[i * 2], out[i * 2 + 1]);
    return;
  }
  const auto& all = skeleton.bones();
  size_t b = 0, f = 0;
  for (int i = 0; i < count; ++i) {
    float wx = 0, wy = 0;
    // bones is a run of counts and indices: 2, 0, 3, 1, 0 means a first vertex on bones 0 and 3
    // and a second on bone 0. vertices holds x, y and weight for each of those influences, so f
    // moves by 3 as b moves by 1.
    const int n = bones[b++];
    for (int k = 0; k < n; ++k, ++b, f += 3) {
      const Bone& bone = all[static_cast<size_t>(bones[b])];
      float px, py;
      bone.LocalToWorld(vertices[f], vertices[f + 1], px, py);
      // Each bone places the point on its own and the weights blend the results: x 10 at 0.75 and
      // x 20 at 0.25 give 12.5.
      wx += px * vertices[f + 2];
      wy += py * vertices[f + 2];
    }
    out[i * 2] = wx;
    out[i * 2 + 1] = wy;
  }
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Attachment>("engine", "Attachment")
      .Base<Object>()
      .NoFactory()
      .Property("path", [](const Attachment& a) { return a.path; });
  ClassBuilder<RegionAttachment>("engine", "RegionAttachment")
      .Base<Attachment>()
      .NoFactory()
      .Field("x", &RegionAttachment::x)
      .Field("y", &RegionAttachment::y)
      .Field("rotation", &RegionAttachment::rotation)
      .Field("width", &RegionAttachment::width)
      .Field("height", &RegionAttachment::height)
      .Method("UpdateOffset", &RegionAttachment::UpdateOffset);
  ClassBuilder<MeshAttachment>("engine", "MeshAttachment").Base<Attachment>().NoFactory();
}
