/*
 * Finds an overload that a single string message can reach and calls it on the component,
 * reporting false when the target is null, destroyed, unregistered or has no fitting method.
 */
#include "engine/reflect/MessageDispatch.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/Component.h"

namespace engine {

bool DispatchMessage(Component* target, std::string_view method, const std::string& arg) {
  if (!target || target->IsDestroyed()) return false;
  const TypeInfo* type = TypeRegistry::Get().TypeOf(target);
  if (!type) return false;
  // A method taking one string wins over one taking nothing, in the most
  // derived class that has either.
  const MethodOverload* withString = nullptr;
  const MethodOverload* withNothing = nullptr;
  for (const MethodOverload* m : type->FindOverloads(method, false)) {
    if (m->HasOut()) continue;
    if (!withString && m->MaxArgs() == 1 && m->params.size() == 1 && m->params[0].type.kind == TypeDesc::Kind::String)
      withString = m;
    // MinArgs() rather than the parameter count is tested, so a method that can be called with no
    // arguments qualifies even if it declares parameters.
    if (!withNothing && m->MinArgs() == 0) withNothing = m;
  }
  Value self(Ref<Object>(static_cast<Object*>(target)));
  std::string what = type->name() + "." + std::string(method);
  // The string overload is tried first even if the other came earlier in the list, and only one of
  // them is called.
  if (withString) {
    Value a(arg);
    TypeInfo::Call(*withString, self, std::span<const Value>(&a, 1), what);
    return true;
  }
  if (withNothing) {
    TypeInfo::Call(*withNothing, self, {}, what);
    return true;
  }
  return false;
}

}  // namespace engine
