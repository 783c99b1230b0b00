#include "engine/bundle/BundleDecodePool.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace engine {

// One Run: its jobs are claimed one index at a time, so a long entry never
// holds up the others behind it.
struct BundleDecodePool::Batch {
  const Job* job = nullptr;
  size_t count = 0;
  size_t workers = 0;  // workers 0..workers-1 take part
  std::atomic<size_t> next{0};
  std::atomic<size_t> remaining{0};
};

BundleDecodePool::BundleDecodePool() : limit_(HardwareThreads()) {}

BundleDecodePool::~BundleDecodePool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

unsigned BundleDecodePool::HardwareThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

void BundleDecodePool::SetThreadLimit(unsigned threads) { limit_ = std::clamp(threads, 1u, HardwareThreads()); }

void BundleDecodePool::Run(size_t count, const Job& job) {
  if (count == 0) return;
  size_t helpers = std::min<size_t>(limit_ - 1, count - 1);
  while (workers_.size() < helpers) {
    try {
      workers_.emplace_back(&BundleDecodePool::WorkerLoop, this, workers_.size());
    } catch (const std::system_error&) {
      helpers = workers_.size();  // no more threads to be had: fewer do the work
    }
  }
  if (helpers == 0) {
    for (size_t i = 0; i < count; ++i) job(i, own_);
    return;
  }
  auto batch = std::make_shared<Batch>();
  batch->job = &job;
  batch->count = count;
  batch->workers = helpers;
  batch->remaining = count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch_ = batch;
    ++generation_;
  }
  wake_.notify_all();
  Drain(*batch, own_);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return batch->remaining.load() == 0; });
  batch_.reset();
}

void BundleDecodePool::Drain(Batch& batch, EntryDecompressor& decompressor) {
  for (;;) {
    const size_t i = batch.next.fetch_add(1);
    if (i >= batch.count) return;
    (*batch.job)(i, decompressor);
    if (batch.remaining.fetch_sub(1) == 1) {
      // The caller may be about to wait; the lock orders this wake after it.
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_all();
    }
  }
}

void BundleDecodePool::WorkerLoop(size_t slot) {
  EntryDecompressor decompressor;
  unsigned long long seen = 0;
  for (;;) {
    std::shared_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      batch = batch_;
    }
    // A batch that finished before this worker woke has no index left.
    if (batch && slot < batch->workers) Drain(*batch, decompressor);
  }
}

}  // namespace engine
