/*
 * Makes the component's particle system, atlas name and list of sprite names available as
 * reflected fields, so that scripts and content files can reach them by name.
 */
#include "src/ui/ParticleSprites.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/render/ParticleSystem.h"

void ParticleSprites::SetSpriteByIndex(int) {}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ParticleSprites>("", "ParticleSprites")
      .Base<Behaviour>()
      .Field("particle", &ParticleSprites::particle)
      .Field("atlas", &ParticleSprites::atlas)
      .Field("sprites", &ParticleSprites::sprites)
      .Method("SetSpriteByIndex", &ParticleSprites::SetSpriteByIndex, {"index"});
}
