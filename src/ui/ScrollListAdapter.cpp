#include "src/ui/ScrollListAdapter.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ScrollListAdapter>("", "ScrollListAdapter")
      .Base<Behaviour>()
      .Method("AddOnUpdate", [](ScrollListAdapter& a, std::function<void()> fn) { return a.onUpdate.Add(std::move(fn)); },
              {"callback"})
      .Method("RemoveOnUpdate", [](ScrollListAdapter& a, int id) { return a.onUpdate.Remove(id); }, {"id"});
}
