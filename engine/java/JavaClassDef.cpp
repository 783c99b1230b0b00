/*
 * Builds a class out of named functions and runs them with uniform error reporting. Fixed fields
 * are stored as getters too, so GetStatic has a single path. Instance methods sit in a table that
 * NewObject shares with each object, so a later Method() call also reaches objects already made.
 */
#include "engine/java/JavaClassDef.h"

#include <exception>

namespace engine {

namespace {

template <typename Fn>
JavaValue Guarded(const std::string& className, std::string_view member, Fn&& fn) {
  try {
    return fn();
  } catch (const JavaException&) {
    throw;
  } catch (const std::exception& e) {
    throw JavaException(className + "." + std::string(member) + " threw: " + e.what());
  }
}

}  // namespace

JavaClassDef::JavaClassDef(std::string name)
    : name_(std::move(name)), methods_(std::make_shared<JavaObject::MethodTable>()) {}

JavaClassDef& JavaClassDef::StaticField(std::string field, JavaValue value) {
  // The getter owns the value and returns a copy on each read.
  fields_[std::move(field)] = [value = std::move(value)] { return value; };
  return *this;
}

JavaClassDef& JavaClassDef::StaticField(std::string field, StaticGetter getter) {
  fields_[std::move(field)] = std::move(getter);
  return *this;
}

JavaClassDef& JavaClassDef::StaticMethod(std::string method, StaticMethodFn fn) {
  statics_[std::move(method)] = std::move(fn);
  return *this;
}

JavaClassDef& JavaClassDef::Method(std::string method, JavaObject::Method fn) {
  (*methods_)[std::move(method)] = std::move(fn);
  return *this;
}

bool JavaClassDef::HasStaticField(std::string_view field) const { return fields_.find(field) != fields_.end(); }

bool JavaClassDef::HasStaticMethod(std::string_view method) const {
  return statics_.find(method) != statics_.end();
}

JavaValue JavaClassDef::GetStatic(std::string_view field) const {
  auto it = fields_.find(field);
  // An entry holding an empty function counts as missing; calling it would throw
  // std::bad_function_call instead.
  if (it == fields_.end() || !it->second)
    throw JavaException("no static field " + std::string(field) + " on " + name_);
  return Guarded(name_, field, it->second);
}

JavaValue JavaClassDef::CallStatic(std::string_view method, const JavaArgs& args) const {
  auto it = statics_.find(method);
  if (it == statics_.end() || !it->second)
    throw JavaException("no static method " + std::string(method) + " on " + name_);
  // The copy keeps the function alive if the method replaces its own entry while running.
  StaticMethodFn fn = it->second;
  return Guarded(name_, method, [&] { return fn(args); });
}

JavaObjectPtr JavaClassDef::NewObject(std::any state) const {
  return std::make_shared<JavaObject>(name_, methods_, std::move(state));
}

}  // namespace engine
