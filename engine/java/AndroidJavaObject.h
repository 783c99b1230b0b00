#pragma once
// AndroidJavaObject: the script- and shell-facing handle of a Java object.
// An empty handle stands for Java null; calling through it raises.
//
//   AndroidJavaObject activity = player.GetStatic<AndroidJavaObject>("currentActivity");
//   if (activity) activity.Call("InstallApk");
//
// Results: Call<R> with R one of bool, int, int64_t, float, double,
// std::string, JavaArray, JavaValue (anything) or AndroidJavaObject; a result
// of another Java type raises JavaException. Call<void> (the default)
// discards it. Every failure is a JavaException.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/java/JavaObject.h"
#include "engine/java/JavaValue.h"

namespace engine {

class AndroidJavaObject;

namespace java_detail {
template <typename T>
JavaValue ToArg(T&& v);
template <typename R>
R FromResult(JavaValue v, const std::string& what);
template <typename... Args>
JavaArgs ToArgs(Args&&... args) {
  return JavaArgs{ToArg(std::forward<Args>(args))...};
}
}  // namespace java_detail

class AndroidJavaObject {
 public:
  AndroidJavaObject() = default;
  explicit AndroidJavaObject(JavaObjectPtr object) : object_(std::move(object)) {}

  explicit operator bool() const { return object_ != nullptr; }
  bool IsNull() const { return object_ == nullptr; }
  const JavaObjectPtr& GetRawObject() const { return object_; }
  // The Java class name, empty for null.
  std::string className() const { return object_ ? object_->className() : std::string(); }

  template <typename R = void, typename... Args>
  R Call(std::string_view method, Args&&... args) const {
    return java_detail::FromResult<R>(Invoke(method, java_detail::ToArgs(std::forward<Args>(args)...)),
                                      Describe(method));
  }
  // The same with a ready argument array: each element is one argument.
  JavaValue Invoke(std::string_view method, const JavaArgs& args) const;

 private:
  std::string Describe(std::string_view method) const;
  JavaObjectPtr object_;
};

namespace java_detail {

template <typename T>
JavaValue ToArg(T&& v) {
  if constexpr (std::is_same_v<std::decay_t<T>, AndroidJavaObject>) return JavaValue(v.GetRawObject());
  else return JavaValue(std::forward<T>(v));
}

template <typename R>
R FromResult(JavaValue v, const std::string& what) {
  if constexpr (std::is_void_v<R>) {
    (void)v;
    (void)what;
  } else if constexpr (std::is_same_v<R, JavaValue>) {
    (void)what;
    return v;
  } else if constexpr (std::is_same_v<R, AndroidJavaObject>) {
    return AndroidJavaObject(FromResult<JavaObjectPtr>(std::move(v), what));
  } else {
    try {
      return v.As<R>();
    } catch (const JavaException& e) {
      throw JavaException(what + ": " + e.what());
    }
  }
}

}  // namespace java_detail

}  // namespace engine
