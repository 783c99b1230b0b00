#pragma once
// Object: the root of every engine object (scene objects, components, assets).
//
// An object has a name, a process-unique instance id and a destroyed flag, and
// is reference counted (see Ref.h). Destroy() is deferred to the end of the
// current frame of the current world; DestroyImmediate() acts at once. Both are
// idempotent and safe on an empty or already destroyed object.
#include <atomic>
#include <string>

#include "engine/core/Ref.h"

namespace engine {

class Object {
 public:
  Object();
  explicit Object(std::string name);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  int GetInstanceID() const { return instanceId_; }
  bool IsDestroyed() const { return destroyed_; }
  // True once Destroy() has queued the object for the end of the frame.
  bool IsPendingDestroy() const { return pendingDestroy_ || destroyed_; }

  // Ends the object at the end of the current frame (after `delay` seconds of
  // scaled time when positive). Without a running world it acts at once.
  static void Destroy(Object* obj, float delay = 0.0f);
  static void Destroy(const Ref<Object>& obj, float delay = 0.0f) { Destroy(obj.raw(), delay); }
  static void DestroyImmediate(Object* obj);
  static void DestroyImmediate(const Ref<Object>& obj) { DestroyImmediate(obj.raw()); }
  // Keeps a scene object (or a component's object) alive across scene loads.
  static void DontDestroyOnLoad(Object* obj);

  void AddRef() const { refs_.fetch_add(1, std::memory_order_relaxed); }
  void ReleaseRef() const {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int refCount() const { return refs_.load(std::memory_order_relaxed); }

 protected:
  // Runs once, from DestroyImmediate, while the object is still alive; the
  // subclass detaches itself and runs its destroy hooks here. The flag is set
  // right after it returns.
  virtual void OnObjectDestroy() {}
  // Scene objects override this to move into the persistent set.
  virtual void OnDontDestroyOnLoad() {}
  void MarkDestroyed() { destroyed_ = true; }

 private:
  std::string name_;
  int instanceId_;
  bool destroyed_ = false;
  bool destroying_ = false;
  bool pendingDestroy_ = false;
  mutable std::atomic<int> refs_{0};
};

}  // namespace engine
