#pragma once
// OrrinEngineObjectExtention: lets scripts ask whether an engine object
// reference is empty or its object destroyed (every object userdata also
// answers obj:IsNull()).
#include "engine/core/Object.h"

class OrrinEngineObjectExtention {
 public:
  static bool IsNull(engine::Object* o);
};
