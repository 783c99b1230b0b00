#pragma once
// GhostImange: one afterimage of SpineGhost: the character's mesh as it was
// at capture (a copy, so the character's later poses don't reach it), the
// placement then, its own material, and its life.
//
// Ownership: a plain record owned by its SpineGhost; the mesh copy and the
// material are its own and are destroyed when it is dropped.
#include "engine/core/Matrix4x4.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

class GhostImange {
 public:
  engine::Ref<engine::Mesh> mesh;
  engine::Ref<engine::Material> material;
  engine::Matrix4x4 matrix;
  float duration = 0;
  float time = 0;
};
