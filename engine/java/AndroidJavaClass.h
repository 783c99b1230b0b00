#pragma once
// AndroidJavaClass: the script- and shell-facing handle of a named Java class,
// for its static methods and fields.
//
//   AndroidJavaClass helper("com.example.Helper");       // raises if unknown
//   std::string name = helper.CallStatic<std::string>("getAppName");
//   helper.CallStatic("login", 1);
//
// The class is looked up once, at construction, in the current world's
// JavaBridge (or the one given). Result types are those of AndroidJavaObject;
// every failure is a JavaException ("java class not found: X",
// "no static method Y on X", "no static field Y on X", a wrong result type).
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/java/AndroidJavaObject.h"
#include "engine/java/JavaClassDef.h"

namespace engine {

class JavaBridge;

class AndroidJavaClass {
 public:
  explicit AndroidJavaClass(std::string_view className);
  AndroidJavaClass(JavaBridge& bridge, std::string_view className);

  const std::string& className() const { return class_->name(); }

  template <typename R = void, typename... Args>
  R CallStatic(std::string_view method, Args&&... args) const {
    return java_detail::FromResult<R>(InvokeStatic(method, java_detail::ToArgs(std::forward<Args>(args)...)),
                                      "static method " + std::string(method) + " on " + className());
  }
  template <typename R>
  R GetStatic(std::string_view field) const {
    return java_detail::FromResult<R>(class_->GetStatic(field),
                                      "static field " + std::string(field) + " on " + className());
  }
  // The same with a ready argument array: each element is one argument.
  JavaValue InvokeStatic(std::string_view method, const JavaArgs& args) const;

 private:
  std::shared_ptr<const JavaClassDef> class_;
};

}  // namespace engine
