/*
 * Creates image loaders through a replaceable creator function stored per world. A creator set
 * while no world exists goes to a separate static slot, and worlds do not pick it up from there.
 */
#include "engine/toolkit/ToolkitObjectFactory.h"

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
struct Factory {
  ToolkitObjectFactory::LoaderCreator loaderCreator;
};

Factory& CurrentFactory() {
  static Factory detached;  // used only while no world exists
  World* w = World::Current();
  return w ? w->Service<Factory>() : detached;
}
}  // namespace

void ToolkitObjectFactory::SetLoaderExtension(LoaderCreator creator) { CurrentFactory().loaderCreator = std::move(creator); }

bool ToolkitObjectFactory::hasLoaderExtension() { return static_cast<bool>(CurrentFactory().loaderCreator); }

// Without a creator this makes a plain GLoader. A creator that returns null is logged and falls
// through to the same line, so callers get a loader either way.
Ref<GLoader> ToolkitObjectFactory::NewLoader() {
  if (const LoaderCreator& creator = CurrentFactory().loaderCreator) {
    if (Ref<GLoader> loader = creator()) return loader;
    Debug::LogError("ToolkitObjectFactory.NewLoader: the loader extension made no loader; a GLoader stands in");
  }
  return MakeRef<GLoader>();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ToolkitObjectFactory>("engine", "ToolkitObjectFactory")
      .Static()
      .StaticMethod("NewLoader", &ToolkitObjectFactory::NewLoader);
}
