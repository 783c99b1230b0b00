/*
 * Keeps the rich text defaults as a service of the current world, so a change made in one world
 * does not reach another.
 */
#include "engine/toolkit/RichTextOptions.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

// Looked up on each call, so don't hold the reference across a change of world; the static copy
// serves calls made without one.
RichTextOptions::State& RichTextOptions::Current() {
  static State detached;  // used only while no world exists
  World* w = World::Current();
  return w ? w->Service<State>() : detached;
}

bool RichTextOptions::defaultLinkUnderline() { return Current().defaultLinkUnderline; }
void RichTextOptions::SetDefaultLinkUnderline(bool underline) { Current().defaultLinkUnderline = underline; }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RichTextOptions>("engine", "RichTextOptions")
      .Static()
      .StaticProperty("defaultLinkUnderline", &RichTextOptions::defaultLinkUnderline,
                      &RichTextOptions::SetDefaultLinkUnderline);
}
