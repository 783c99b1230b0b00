#pragma once
// CoroutineSystem: the shared runner of resumable routines. Its routines live
// on the manager's object under "Boot", so they keep running across scene
// loads until they finish or are stopped.
//
// Routines started with Creat are tracked in `coroutines` and can be stopped
// with Kill/KillAll; CreatCoroutine starts untracked ones that only end by
// themselves (or with the manager). Finished routines stay in the list until
// Kill/KillAll removes them.
#include <memory>
#include <vector>

#include "engine/routine/Routine.h"
#include "src/core/MonoSingleton.h"

class CoroutineSystem : public MonoSingleton<CoroutineSystem> {
 public:
  std::vector<engine::Coroutine> coroutines;

  engine::Coroutine CreatCoroutine(engine::Routine routine);
  engine::Coroutine CreatCoroutine(std::unique_ptr<engine::RoutineBody> routine);

  engine::Coroutine Creat(engine::Routine routine);
  engine::Coroutine Creat(std::unique_ptr<engine::RoutineBody> routine);
  // Restarts a tracked routine: Kill(old), then Creat(routine).
  engine::Coroutine Creat(engine::Routine routine, const engine::Coroutine& old);
  engine::Coroutine Creat(std::unique_ptr<engine::RoutineBody> routine, const engine::Coroutine& old);

  // Stops a tracked routine; empty or untracked handles are ignored.
  void Kill(const engine::Coroutine& handle);
  // Stops every tracked routine in list order and empties the list.
  void KillAll();

 private:
  engine::Coroutine Track(engine::Coroutine handle);
};
