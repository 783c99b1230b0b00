#pragma once
// ScrollListCallbacks: a list of callbacks that subscribe and unsubscribe
// combine and remove (the events of the scroll lists and their adapter).
// Subscribing gives a number that unsubscribes that callback; Set replaces
// every callback with one. Invoke calls those present when it starts, in
// the order subscribed; a callback that throws is logged and the rest run.
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/Debug.h"

template <typename... A>
class ScrollListCallbacks {
 public:
  using Fn = std::function<void(A...)>;

  // 0 (and nothing added) for an empty callback.
  int Add(Fn fn) {
    if (!fn) return 0;
    entries_.push_back({++lastId_, std::move(fn)});
    return lastId_;
  }
  bool Remove(int id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first == id) {
        entries_.erase(it);
        return true;
      }
    return false;
  }
  void Set(Fn fn) {
    entries_.clear();
    Add(std::move(fn));
  }
  void Clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  int count() const { return static_cast<int>(entries_.size()); }

  void Invoke(A... args) {
    if (entries_.empty()) return;
    if (entries_.size() == 1) {  // the usual case, without copying the list
      Fn fn = entries_.front().second;
      Call(fn, args...);
      return;
    }
    std::vector<std::pair<int, Fn>> calls = entries_;
    for (auto& call : calls) Call(call.second, args...);
  }

 private:
  static void Call(Fn& fn, A... args) {
    try {
      fn(args...);
    } catch (const std::exception& e) {
      engine::Debug::LogException(std::string("scroll list callback failed: ") + e.what());
    } catch (...) {
      engine::Debug::LogException("scroll list callback failed");
    }
  }
  std::vector<std::pair<int, Fn>> entries_;
  int lastId_ = 0;
};
