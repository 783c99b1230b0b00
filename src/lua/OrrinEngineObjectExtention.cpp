/*
 * Offers scripts a static null test; nullptr is checked first, so IsDestroyed isn't called through
 * a null pointer.
 */
#include "src/lua/OrrinEngineObjectExtention.h"

#include "engine/reflect/ClassBuilder.h"

bool OrrinEngineObjectExtention::IsNull(engine::Object* o) { return o == nullptr || o->IsDestroyed(); }

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<OrrinEngineObjectExtention>("", "OrrinEngineObjectExtention")
      .Static()
      .Method("IsNull", &OrrinEngineObjectExtention::IsNull, {"o"});
}
