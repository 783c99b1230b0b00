#pragma once
// BundleDecodePool: the threads that decompress a bundle's entries side by
// side when many are loaded at once (AssetBundle::LoadAllAssets). One per
// world, kept as a world service:
//
//   auto& pool = World::Current()->Service<BundleDecodePool>();
//   pool.SetThreadLimit(2);                        // as on a two-core phone
//   pool.Run(entries.size(), [&](size_t i, EntryDecompressor& d) { ... });
//
// Run calls `job` once for every index below `count`, on the calling thread
// and up to threadLimit() - 1 workers, and returns when every call has
// returned. Each thread hands its calls its own EntryDecompressor. Jobs must
// not touch engine objects (those belong to the main thread): they fill
// buffers the caller owns, one per index.
//
// The limit starts at std::thread::hardware_concurrency() and is never more;
// 1 runs everything on the calling thread. Workers start on first need and
// sleep between runs; the pool joins them when the world destroys it.
//
// Threads: Run and SetThreadLimit from one thread (the main thread) only.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/bundle/EntryDecompressor.h"

namespace engine {

class BundleDecodePool {
 public:
  using Job = std::function<void(size_t index, EntryDecompressor& decompressor)>;

  BundleDecodePool();
  ~BundleDecodePool();
  BundleDecodePool(const BundleDecodePool&) = delete;
  BundleDecodePool& operator=(const BundleDecodePool&) = delete;

  // Clamped to 1..hardware threads.
  void SetThreadLimit(unsigned threads);
  unsigned threadLimit() const { return limit_; }
  // The threads this machine runs at once (at least 1).
  static unsigned HardwareThreads();

  void Run(size_t count, const Job& job);

 private:
  struct Batch;
  void WorkerLoop(size_t slot);
  void Drain(Batch& batch, EntryDecompressor& decompressor);

  unsigned limit_;
  EntryDecompressor own_;  // the calling thread's
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a batch was posted, or stop
  std::condition_variable done_;  // a batch's last job returned
  std::shared_ptr<Batch> batch_;  // the latest batch, under mutex_
  unsigned long long generation_ = 0;
  bool stop_ = false;
};

}  // namespace engine
