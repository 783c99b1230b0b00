/*
 * Dispatches calls by name through a method table that several objects may share. Call finds the
 * function, passes it the object itself along with the arguments, and gives failures a common
 * form. Make builds a table for the new object alone, so SetMethod on it affects no other object.
 */
#include "engine/java/JavaObject.h"

#include <exception>

namespace engine {

// A null table is replaced by an empty one, because lookups dereference methods_ without a check.
JavaObject::JavaObject(std::string className, std::shared_ptr<MethodTable> methods, std::any state)
    : className_(std::move(className)),
      methods_(methods ? std::move(methods) : std::make_shared<MethodTable>()),
      state_(std::move(state)) {}

JavaObjectPtr JavaObject::Make(std::string className, MethodTable methods, std::any state) {
  return std::make_shared<JavaObject>(std::move(className), std::make_shared<MethodTable>(std::move(methods)),
                                      std::move(state));
}

bool JavaObject::HasMethod(std::string_view method) const { return methods_->find(method) != methods_->end(); }

void JavaObject::SetMethod(std::string name, Method fn) { (*methods_)[std::move(name)] = std::move(fn); }

JavaValue JavaObject::Call(std::string_view method, const JavaArgs& args) {
  auto it = methods_->find(method);
  if (it == methods_->end() || !it->second)
    throw JavaException("no method " + std::string(method) + " on " + className_);
  // Copied so a method that replaces itself keeps running on a live function.
  Method fn = it->second;
  try {
    return fn(*this, args);
  } catch (const JavaException&) {
    // Rethrown as it is, so an error from a nested call keeps its own text.
    throw;
  } catch (const std::exception& e) {
    throw JavaException(className_ + "." + std::string(method) + " threw: " + e.what());
  }
}

}  // namespace engine
