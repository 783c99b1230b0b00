/*
 * Finds the listener by searching the world afresh on each call, so enabling or disabling one
 * takes effect at the next lookup.
 */
#include "engine/audio/AudioListener.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

AudioListener* AudioListener::Active(const World* world) {
  if (!world) world = World::Current();
  if (!world) return nullptr;
  // The first match wins; further enabled listeners are ignored.
  for (AudioListener* l : world->FindObjectsOfType<AudioListener>(false))
    if (l->isActiveAndEnabled()) return l;
  return nullptr;
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AudioListener>("engine", "AudioListener").Base<Behaviour>();
}
