/*
 * Loads a resource on the first call to Finish() or asset(), inside that call; later calls reuse
 * the stored result.
 */
#include "engine/resources/ResourceRequest.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/resources/Resources.h"

namespace engine {

Ref<Object> ResourceRequest::asset() {
  Finish();
  return asset_.get();
}

void ResourceRequest::Finish() {
  if (isDone()) return;
  asset_ = Resources::Load(path_, type_);
  // Comes after the assignment, so the request isn't completed before its result is in place.
  Complete();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ResourceRequest>("engine", "ResourceRequest")
      .Base<AsyncOperation>()
      .Property("asset", [](ResourceRequest& r) { return r.asset(); })
      .Method("MoveNext", [](const ResourceRequest& r) { return r.MoveNext(); });
}
