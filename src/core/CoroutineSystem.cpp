#include "src/core/CoroutineSystem.h"

#include <algorithm>
#include <utility>

engine::Coroutine CoroutineSystem::CreatCoroutine(engine::Routine routine) {
  return StartCoroutine(std::move(routine));
}

engine::Coroutine CoroutineSystem::CreatCoroutine(std::unique_ptr<engine::RoutineBody> routine) {
  return StartCoroutine(std::move(routine));
}

engine::Coroutine CoroutineSystem::Creat(engine::Routine routine) { return Track(StartCoroutine(std::move(routine))); }

engine::Coroutine CoroutineSystem::Creat(std::unique_ptr<engine::RoutineBody> routine) {
  return Track(StartCoroutine(std::move(routine)));
}

engine::Coroutine CoroutineSystem::Creat(engine::Routine routine, const engine::Coroutine& old) {
  Kill(old);
  return Creat(std::move(routine));
}

engine::Coroutine CoroutineSystem::Creat(std::unique_ptr<engine::RoutineBody> routine, const engine::Coroutine& old) {
  Kill(old);
  return Creat(std::move(routine));
}

void CoroutineSystem::Kill(const engine::Coroutine& handle) {
  if (handle.empty()) return;
  auto it = std::find(coroutines.begin(), coroutines.end(), handle);
  if (it == coroutines.end()) return;
  // Copy first: `handle` may be the very list entry being erased.
  engine::Coroutine stopping = *it;
  coroutines.erase(it);
  StopCoroutine(stopping);
}

void CoroutineSystem::KillAll() {
  // Take the list first, so a routine that is stopped can't edit it under us.
  std::vector<engine::Coroutine> running;
  running.swap(coroutines);
  for (const engine::Coroutine& c : running) StopCoroutine(c);
}

engine::Coroutine CoroutineSystem::Track(engine::Coroutine handle) {
  // A failed start (the manager's object inactive) gives an empty handle,
  // already reported by the engine; there is nothing to track.
  if (!handle.empty()) coroutines.push_back(handle);
  return handle;
}

// Script description: scripts pass Lua functions as routines; the binding
// turns them into routine bodies.
#include "engine/reflect/ClassBuilder.h"

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<CoroutineSystem>("", "CoroutineSystem")
      .Base<Behaviour>()
      .StaticProperty("Instance", [] { return CoroutineSystem::Instance(); })
      .Method("CreatCoroutine", [](CoroutineSystem& s, Routine r) { return s.CreatCoroutine(std::move(r)); },
              {"routine"})
      .Method("Creat", [](CoroutineSystem& s, Routine r) { return s.Creat(std::move(r)); }, {"routine"})
      .Method("Creat", [](CoroutineSystem& s, Routine r, const Coroutine& old) { return s.Creat(std::move(r), old); },
              {"routine", "old"})
      .Method("Kill", &CoroutineSystem::Kill, {"handle"})
      .Method("KillAll", &CoroutineSystem::KillAll);
}
