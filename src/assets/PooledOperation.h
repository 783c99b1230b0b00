#pragma once
// PooledOperation<T>: the pool of spare operations of class T and its
// sequence counter, for the loaders and the web requester:
//
//   class AssetAsyncLoader : public BaseAssetAsyncLoader, public PooledOperation<AssetAsyncLoader> {
//     friend class PooledOperation<AssetAsyncLoader>;  // Get constructs it
//     ...
//   };
//
// Get takes the oldest pooled object, its fields as they were left, else
// makes a new one numbered with the incremented sequence (the first is 1):
// through a public field `Sequence`, or through the numbering function a
// class without that field hands to Get (its own Get wraps it). An object
// already in the pool is not added twice, so one object can't be handed to
// two callers.
//
// Threads: main thread only; the pool and the counter are not guarded.
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

template <typename T>
class PooledOperation {
 public:
  static std::shared_ptr<T> Get() {
    return Get([](T& item, int32_t number) { item.Sequence = number; });
  }

  template <typename Number>
  static std::shared_ptr<T> Get(Number number) {
    if (!pool.empty()) {
      std::shared_ptr<T> item = std::move(pool.front());
      pool.pop_front();
      Pooled(*item) = false;
      return item;
    }
    std::shared_ptr<T> item(new T());
    number(*item, ++sequence);
    return item;
  }

  static void Recycle(std::shared_ptr<T> item) {
    if (!item || Pooled(*item)) return;
    Pooled(*item) = true;
    pool.push_back(std::move(item));
  }

  static inline std::deque<std::shared_ptr<T>> pool;
  static inline int32_t sequence = 0;

 protected:
  PooledOperation() = default;

  // Recycle of this object; one made outside Get (not held by a shared_ptr)
  // has no pool to go to.
  void RecycleSelf() {
    Recycle(std::static_pointer_cast<T>(static_cast<T*>(this)->weak_from_this().lock()));
  }

 private:
  static bool& Pooled(T& item) { return static_cast<PooledOperation&>(item).pooled_; }

  bool pooled_ = false;
};
