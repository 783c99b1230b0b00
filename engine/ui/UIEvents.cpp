/*
 * Describes UIValueEvent to scripts through one template, instantiated for bool, float, Vector2
 * and string.
 */
#include "engine/ui/UIEvents.h"

#include "engine/reflect/ClassBuilder.h"

namespace {

template <typename T>
void DescribeUIValueEvent(const char* name) {
  using namespace engine;
  using E = UIValueEvent<T>;
  // The builder's type depends on T, so the chained Constructor call needs the template keyword
  // for its angle brackets to parse.
  ClassBuilder<E>("engine", name)
      .template Constructor<>()
      .Method("AddListener", &E::AddListener, {"call"})
      .Method("RemoveAllListeners", &E::RemoveAllListeners)
      .Method("Invoke", [](E& e, T v) { e.Invoke(v); }, {"value"})
      .Property("listenerCount", &E::listenerCount);
}

}  // namespace

// Script description: one class per value type.
TOLVA_REFLECT {
  DescribeUIValueEvent<bool>("BoolEvent");
  DescribeUIValueEvent<float>("FloatEvent");
  DescribeUIValueEvent<engine::Vector2>("Vector2Event");
  DescribeUIValueEvent<std::string>("StringEvent");
}
