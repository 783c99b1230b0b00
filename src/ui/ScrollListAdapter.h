#pragma once
// ScrollListAdapter: the per-frame hook of the recycled lists on a scroll
// view's object: onUpdate runs after every per-frame update of each frame.
// Destroying the object drops its callbacks (and with them the lists that
// only the hook kept).
#include "engine/scene/Behaviour.h"
#include "src/ui/ScrollListCallbacks.h"

class ScrollListAdapter : public engine::Behaviour {
 public:
  ScrollListCallbacks<> onUpdate;

  void LateUpdate() override { onUpdate.Invoke(); }

 protected:
  void OnDestroy() override { onUpdate.Clear(); }
};
