/*
 * Resolves a Java class by name once, at construction, and forwards static calls to it; one
 * constructor delegates to the other.
 */
#include "engine/java/AndroidJavaClass.h"

#include "engine/java/JavaBridge.h"

namespace engine {

AndroidJavaClass::AndroidJavaClass(std::string_view className) : AndroidJavaClass(JavaBridge::Current(), className) {}

AndroidJavaClass::AndroidJavaClass(JavaBridge& bridge, std::string_view className)
    : class_(bridge.FindClass(className)) {
  // The other members use class_ without a check, so an unknown class must stop construction.
  if (!class_) throw JavaException("java class not found: " + std::string(className));
}

JavaValue AndroidJavaClass::InvokeStatic(std::string_view method, const JavaArgs& args) const {
  return class_->CallStatic(method, args);
}

}  // namespace engine
