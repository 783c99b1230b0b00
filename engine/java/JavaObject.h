#pragma once
// JavaObject: an instance on the Java side: its class name, its instance
// methods and, for C++ stand-ins, optional per-instance state.
//
// Objects made from a JavaClassDef share the class's method table, so a
// method added to the class later is seen by existing instances too.
// Main thread only, like every Java call.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/java/JavaValue.h"

namespace engine {

class JavaObject {
 public:
  using Method = std::function<JavaValue(JavaObject& self, const JavaArgs& args)>;
  using MethodTable = std::map<std::string, Method, std::less<>>;

  JavaObject(std::string className, std::shared_ptr<MethodTable> methods, std::any state = {});

  // An object with its own method table, for ad-hoc stand-ins.
  static JavaObjectPtr Make(std::string className, MethodTable methods, std::any state = {});

  const std::string& className() const { return className_; }
  bool HasMethod(std::string_view method) const;
  // Adds or replaces an instance method (of every object sharing the table).
  void SetMethod(std::string name, Method fn);

  // Raises JavaException if there is no such method; an error thrown by the
  // method itself comes out as a JavaException naming the call.
  JavaValue Call(std::string_view method, const JavaArgs& args);

  std::any& state() { return state_; }
  // The state as T, or null if it holds something else.
  template <typename T>
  T* State() {
    return std::any_cast<T>(&state_);
  }

 private:
  std::string className_;
  std::shared_ptr<MethodTable> methods_;
  std::any state_;
};

}  // namespace engine
