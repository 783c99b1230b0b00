/*
 * Passes requests from a waiting line to a worker while slots are free. Push, Hold, Resume and the
 * end of a started request all lead to Pump, the one place that takes slots and sends. OnFinished
 * gives slots back and halts the queue on an error. mutex_ guards the line, the count and the
 * flags, and is released before anything is sent.
 */
#include "engine/web/WebQueue.h"

#include <algorithm>
#include <utility>

#include "engine/web/WebRequest.h"
#include "engine/web/WebWorker.h"

namespace engine {

// At least one slot, since with none nothing would start. A null worker makes Pump use
// WebWorker::Current() at each send.
WebQueue::WebQueue(Private, int maxInFlight, WebWorker* worker)
    : maxInFlight_(std::max(1, maxInFlight)), worker_(worker) {}

std::shared_ptr<WebQueue> WebQueue::Create(int maxInFlight) {
  return std::make_shared<WebQueue>(Private{}, maxInFlight, nullptr);
}

std::shared_ptr<WebQueue> WebQueue::Create(int maxInFlight, WebWorker& worker) {
  return std::make_shared<WebQueue>(Private{}, maxInFlight, &worker);
}

void WebQueue::Push(std::shared_ptr<WebRequest> request) {
  if (!request) return;
  // Set before the request joins the line, because another thread may send it from there at once.
  // The weak link avoids an ownership cycle with waiting_.
  request->queue_ = weak_from_this();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(request));
  }
  Pump();
}

std::vector<std::shared_ptr<WebRequest>> WebQueue::TakeStarted() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::shared_ptr<WebRequest>> started;
  started.swap(started_);
  return started;
}

void WebQueue::Hold(bool hold) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = hold;
  }
  Pump();
}

void WebQueue::Halt() {
  std::lock_guard<std::mutex> lock(mutex_);
  halted_ = true;
}

void WebQueue::Resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    halted_ = false;
  }
  Pump();
}

bool WebQueue::halted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return halted_;
}

int WebQueue::inFlight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inFlight_;
}

size_t WebQueue::queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size();
}

void WebQueue::OnFinished(const WebRequest& request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!request.queueStarted_) {
      // Ended (aborted) while waiting in line: it never takes a slot.
      auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& r) { return r.get() == &request; });
      if (it != waiting_.end()) waiting_.erase(it);
      // No slot was freed, so there is nothing to pump, and the queue isn't halted.
      return;
    }
    inFlight_ = std::max(0, inFlight_ - 1);
    // Set in the same locked step that frees the slot, so no waiting request slips in after a
    // failure. Aborting a started request counts as one.
    if (!request.error().empty()) halted_ = true;
  }
  Pump();
}

void WebQueue::Pump() {
  // Sent after the lock is released: a request that ends inside Send calls OnFinished, which locks
  // mutex_ again.
  std::vector<std::shared_ptr<WebRequest>> toSend;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With 5 slots, 3 in flight and 4 waiting, two are taken and two stay.
    while (!halted_ && !held_ && inFlight_ < maxInFlight_ && !waiting_.empty()) {
      toSend.push_back(std::move(waiting_.front()));
      waiting_.pop_front();
      // Under the lock, so an abort racing with the start is counted once.
      toSend.back()->queueStarted_ = true;
      ++inFlight_;
      started_.push_back(toSend.back());
    }
  }
  // A request that ends at once (the worker is stopping) comes back through
  // OnFinished, which finds the queue halted.
  for (auto& request : toSend) {
    if (worker_ != nullptr)
      request->Send(*worker_);
    else
      request->Send();
  }
}

}  // namespace engine
