#pragma once
// JavaClassDef: a named Java class as the bridge sees it: static fields
// (fixed values or getters), static methods and the instance methods of the
// objects it makes. The desktop host and the tests build C++ stand-ins with it
// and register them in the world's JavaBridge.
//
//   JavaClassDef helper("com.example.Helper");
//   helper.StaticMethod("getAppName", [](const JavaArgs&) { return JavaValue("Tolva"); });
//   bridge.RegisterClass(std::move(helper));
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/java/JavaObject.h"
#include "engine/java/JavaValue.h"

namespace engine {

class JavaClassDef {
 public:
  using StaticMethodFn = std::function<JavaValue(const JavaArgs& args)>;
  using StaticGetter = std::function<JavaValue()>;

  explicit JavaClassDef(std::string name);

  const std::string& name() const { return name_; }

  // Builders; each adds or replaces the member of that name.
  JavaClassDef& StaticField(std::string field, JavaValue value);
  JavaClassDef& StaticField(std::string field, StaticGetter getter);
  JavaClassDef& StaticMethod(std::string method, StaticMethodFn fn);
  JavaClassDef& Method(std::string method, JavaObject::Method fn);

  bool HasStaticField(std::string_view field) const;
  bool HasStaticMethod(std::string_view method) const;

  // Raise JavaException for a missing member; errors thrown by a stand-in
  // come out as a JavaException naming the call.
  JavaValue GetStatic(std::string_view field) const;
  JavaValue CallStatic(std::string_view method, const JavaArgs& args) const;

  // A new instance of this class, sharing its instance methods.
  JavaObjectPtr NewObject(std::any state = {}) const;

 private:
  std::string name_;
  std::map<std::string, StaticGetter, std::less<>> fields_;
  std::map<std::string, StaticMethodFn, std::less<>> statics_;
  std::shared_ptr<JavaObject::MethodTable> methods_;
};

}  // namespace engine
