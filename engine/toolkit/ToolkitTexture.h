#pragma once
// ToolkitTexture: a texture as the UI toolkit shows it: an engine texture plus a
// count of the toolkit objects using it. Every user takes a use (AddUse) and
// gives it back (ReleaseUse); when the last use goes, the ToolkitTexture lets go of
// its engine texture (the texture itself belongs to whoever loaded it, such
// as the bundle manager's asset cache, and is not destroyed).
//
// A use given back more often than taken is ignored, so a double release
// can't drive the count below zero or drop a texture others still show.
//
// Ownership: the engine owns the object and holders keep a Ref; the count of
// uses is separate from the Ref count that keeps the object in memory.
#include "engine/assets/Texture2D.h"
#include "engine/core/Object.h"

namespace engine {

class ToolkitTexture : public Object {
 public:
  explicit ToolkitTexture(Ref<Texture2D> texture);

  // Empty once the last use was given back.
  Texture2D* nativeTexture() const { return texture_.get(); }
  int width() const;
  int height() const;

  int useCount() const { return uses_; }
  void AddUse() { ++uses_; }
  // Returns the uses left.
  int ReleaseUse();

 private:
  Ref<Texture2D> texture_;
  int uses_ = 0;
};

}  // namespace engine
