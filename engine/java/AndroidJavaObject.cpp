/*
 * Forwards calls to the shared Java object, raising for a null handle before it is dereferenced;
 * Describe supplies the prefix for result type errors in Call.
 */
#include "engine/java/AndroidJavaObject.h"

namespace engine {

JavaValue AndroidJavaObject::Invoke(std::string_view method, const JavaArgs& args) const {
  if (!object_) throw JavaException("java object is null: can't call " + std::string(method));
  return object_->Call(method, args);
}

std::string AndroidJavaObject::Describe(std::string_view method) const {
  return "method " + std::string(method) + " on " + className();
}

}  // namespace engine
