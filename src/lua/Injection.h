#pragma once
// Injection: a named scene object handed to a script component's table.
#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"

struct Injection {
  std::string name;
  engine::Ref<engine::GameObject> value;
};
