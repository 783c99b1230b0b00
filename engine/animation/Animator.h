#pragma once
// Animator: the parameter-driven animation controller on a scene object.
// Scripts and controllers set named float parameters; the states they choose
// between are content.
#include <map>
#include <string>

#include "engine/scene/Behaviour.h"

namespace engine {

class Animator : public Behaviour {
 public:
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  // 0 for a parameter never set.
  float GetFloat(const std::string& name) const;

 private:
  std::map<std::string, float> floats_;
};

}  // namespace engine
