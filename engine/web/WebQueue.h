#pragma once
// WebQueue: requests started in order, at most `maxInFlight` at once, each
// next one sent the moment one of the queue's requests ends (from the
// worker thread that ended it), so transfers don't wait for the next frame.
//
//   auto queue = engine::WebQueue::Create(5);
//   queue->Push(request);              // sent now if a slot is free
//   for (auto& r : queue->TakeStarted()) ...   // each frame: what started, in order
//
// A request that ends with an error halts the queue: nothing more starts
// (the ones running go on) until Resume. Hold(true) stops starts too, for a
// pause. Requests still queued when the queue is dropped are never sent.
//
// Threads: Push, Hold, Halt, Resume and the Take calls from the owner's
// thread; requests end on any thread. Calls never block on a transfer.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class WebRequest;
class WebWorker;

class WebQueue : public std::enable_shared_from_this<WebQueue> {
 public:
  static std::shared_ptr<WebQueue> Create(int maxInFlight);
  static std::shared_ptr<WebQueue> Create(int maxInFlight, WebWorker& worker);

  // Appends a request not yet sent; it is sent once it is first in line and
  // a slot is free.
  void Push(std::shared_ptr<WebRequest> request);
  // Requests sent since the last call, in the order they were sent.
  std::vector<std::shared_ptr<WebRequest>> TakeStarted();
  // No new starts while held; releasing fills the free slots again.
  void Hold(bool hold);
  // Stops new starts as a failure does; Resume clears both.
  void Halt();
  void Resume();
  bool halted() const;
  // Sent and not yet ended.
  int inFlight() const;
  // Pushed and not yet sent.
  size_t queued() const;

  // Not for callers; public for make_shared.
  struct Private {};
  WebQueue(Private, int maxInFlight, WebWorker* worker);

 private:
  friend class WebRequest;
  void OnFinished(const WebRequest& request);
  // Sends what the free slots allow (outside the lock).
  void Pump();

  const int maxInFlight_;
  WebWorker* worker_;
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<WebRequest>> waiting_;
  std::vector<std::shared_ptr<WebRequest>> started_;
  int inFlight_ = 0;
  bool halted_ = false;
  bool held_ = false;
};

}  // namespace engine
