#include "src/platformer/NPC.h"

#include "engine/reflect/ClassBuilder.h"

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<NPC>("", "NPC").Base<Behaviour>().Field("Id", &NPC::Id).Field("param", &NPC::param);
}
