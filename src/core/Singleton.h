#pragma once
// Singleton<T>: base of the plain (non-component) managers.
//
// `instance()` constructs T on first use and runs Init once; Release() forgets
// it without running Dispose (callers that want the clean-up call Dispose
// first). Holders of `instancePtr()` keep a released manager alive.
#include <memory>

template <typename T>
class Singleton {
 public:
  static T& instance() {
    if (!m_instance) {
      m_instance = std::shared_ptr<T>(new T());
      m_instance->Init();
    }
    return *m_instance;
  }
  static std::shared_ptr<T> instancePtr() {
    instance();
    return m_instance;
  }
  static void Release() { m_instance.reset(); }

  virtual void Init() {}
  virtual void Dispose() = 0;
  virtual ~Singleton() = default;

 protected:
  Singleton() = default;
  static inline std::shared_ptr<T> m_instance;
};
