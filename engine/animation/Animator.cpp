#include "engine/animation/Animator.h"

#include "engine/reflect/ClassBuilder.h"

namespace engine {

float Animator::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Animator>("engine", "Animator")
      .Base<Behaviour>()
      .Method("SetFloat", &Animator::SetFloat, {"name", "value"})
      .Method("GetFloat", &Animator::GetFloat, {"name"});
}
