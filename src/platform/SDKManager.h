#pragma once
// SDKManager: the bridge to the Android side's helper class.
#include "engine/routine/Routine.h"
#include "src/core/MonoSingleton.h"

namespace SDK {

class SDKManager : public MonoSingleton<SDKManager> {
 public:
  // A routine that ends at its first step; the launch waits for it.
  engine::Routine Initialize();
  // Drops the cached Lua handles (the Lua environment is being replaced).
  void Restart();
};

}  // namespace SDK
