#pragma once
// Ref<T>: the one way code and scripts hold engine objects.
//
// Ownership rule: an engine object lives while any Ref holds it (intrusive
// count), but once it is destroyed a Ref to it tests false exactly like an
// empty one, so "is it alive?" is a single `if (ref)`. The memory stays valid
// until the last Ref goes, so touching a destroyed object through `raw()` or
// `->` is never a use-after-free; it only reaches a detached, inert object.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

class Object;

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : p_(p) { Acquire(); }
  Ref(const Ref& o) : p_(o.p_) { Acquire(); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : p_(o.raw()) { Acquire(); }
  ~Ref() { Drop(); }

  Ref& operator=(const Ref& o) {
    if (this != &o) {
      T* old = p_;
      p_ = o.p_;
      Acquire();
      if (old) old->ReleaseRef();
    }
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      Drop();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Drop();
    return *this;
  }

  // Null when empty or destroyed.
  T* get() const { return alive() ? p_ : nullptr; }
  // The held pointer even after destruction (for identity and clean-up).
  T* raw() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  bool alive() const { return p_ && !p_->IsDestroyed(); }
  explicit operator bool() const { return alive(); }

  void reset() { Drop(); }

  template <typename U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(p_));
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, const T* b) { return a.p_ == b; }

 private:
  void Acquire() {
    if (p_) p_->AddRef();
  }
  void Drop() {
    if (p_) std::exchange(p_, nullptr)->ReleaseRef();
  }
  T* p_ = nullptr;
};

template <typename T, typename... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace engine

template <typename T>
struct std::hash<engine::Ref<T>> {
  size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.raw()); }
};
