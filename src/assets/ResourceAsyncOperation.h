#pragma once
// ResourceAsyncOperation: the base of every asynchronous resource operation
// (a web request for a file or bundle, the load of a bundle with its
// dependencies, the load of one asset).
//
// An operation is stepped once per frame by its owner (the bundle manager's
// processing lists, or the caller for a request it started itself) and is
// awaitable: MoveNext() is true while the work runs, so a routine can
// `co_await op;` on the shared_ptr and resumes on the first frame it is done.
//
// Ownership: operations are shared objects held by shared_ptr. The manager
// holds one while it steps it; whoever received it from the manager owns it
// and calls Dispose when done (see each class for what Dispose returns to its
// pool).
// Threads: main thread only; the pools and sequence counters are not guarded.
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

class ResourceAsyncOperation : public std::enable_shared_from_this<ResourceAsyncOperation> {
 public:
  virtual ~ResourceAsyncOperation() = default;

  // True while the work is not done.
  virtual bool MoveNext() { return !IsDone(); }
  // Always empty: an operation yields nothing while it waits.
  virtual engine::Ref<engine::Object> Current() const { return nullptr; }
  virtual void Reset() {}
  virtual void Dispose() {}

  virtual void Update() = 0;
  virtual bool IsDone() const = 0;
  virtual float Progress() const = 0;

  bool isDone() const { return IsDone(); }
  float progress() const { return Progress(); }

 protected:
  ResourceAsyncOperation() = default;
  ResourceAsyncOperation(const ResourceAsyncOperation&) = delete;
  ResourceAsyncOperation& operator=(const ResourceAsyncOperation&) = delete;
};
