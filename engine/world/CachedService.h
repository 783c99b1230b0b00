#pragma once
// CachedService<T>: World::Service<T>() of the current world for code that
// asks for it thousands of times a frame (every line cast asks for the
// physics state): the last world's service is remembered, so the common
// case is two compares instead of a hash lookup. Main thread only.
//
// T's destructor must call CachedService<T>::Forget(this), so a world that
// goes away (and a later one made at the same address) never sees the old
// service.
#include "engine/world/World.h"

namespace engine {

template <typename T>
class CachedService {
 public:
  // The current world's T (made on first use); null without a world.
  static T* Get() {
    World* w = World::Current();
    if (!w) return nullptr;
    if (w != world_) {
      service_ = &w->Service<T>();
      world_ = w;
    }
    return service_;
  }
  static void Forget(const T* service) {
    if (service_ != service) return;
    service_ = nullptr;
    world_ = nullptr;
  }

 private:
  static inline thread_local World* world_ = nullptr;
  static inline thread_local T* service_ = nullptr;
};

}  // namespace engine
