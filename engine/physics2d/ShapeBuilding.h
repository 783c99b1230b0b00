#pragma once
// Helpers the collider shapes share when they build their Box2D parts.
#include <box2d/b2_math.h>

#include "engine/core/Vector2.h"

namespace engine {

// Below this a shape's extent is taken as none (Box2D refuses such parts).
inline constexpr float kShapeMinExtent = 0.001f;

inline b2Vec2 ScaledPoint(Vector2 p, Vector2 scale) { return b2Vec2(p.x * scale.x, p.y * scale.y); }

}  // namespace engine
