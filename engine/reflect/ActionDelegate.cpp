/*
 * Turns a method chosen by name into a callable Value. Bind gathers candidate overloads, settles
 * on one while binding, and wraps it in a closure that converts arguments and calls it. Lookup
 * errors therefore surface at bind time, while argument errors surface at each call.
 */
#include "engine/reflect/ActionDelegate.h"

#include <typeindex>
#include <vector>

#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

namespace {

bool FitsExactly(const MethodOverload& m, const std::vector<ElementType>& params) {
  // Parameter counts must be equal, defaults included: one delegate type doesn't match an overload
  // with a second, optional parameter. Out parameters rule an overload out because the delegate
  // returns nothing to carry them.
  if (m.HasOut() || m.params.size() != params.size()) return false;
  for (size_t i = 0; i < params.size(); ++i)
    if (!params[i].Matches(m.params[i].type)) return false;
  return true;
}

std::string Signature(const std::vector<ElementType>& params) {
  std::string s;
  for (size_t i = 0; i < params.size(); ++i) s += (i ? ", " : "") + params[i].Name();
  return "(" + s + ")";
}

}  // namespace

Value ActionDelegate::Bind(const std::shared_ptr<const GenericType>& actionType, const TypeInfo& type,
                           const Value& target, const std::string& methodName) {
  if (!actionType || actionType->kind() != GenericType::Kind::Action)
    throw ReflectError("CreateActionDelegate: the delegate type is not an Action type");
  const std::vector<ElementType>& params = actionType->args();
  const bool bound = !target.IsNil();
  const std::string what = type.name() + "." + methodName;

  std::vector<const MethodOverload*> candidates;
  // Order matters: the typed search below takes the first fit, so an instance overload beats a
  // static one with the same parameters.
  if (bound) candidates = type.FindOverloads(methodName, false);
  for (const MethodOverload* m : type.FindOverloads(methodName, true)) candidates.push_back(m);
  if (candidates.empty()) {
    // Looks again among instance methods only to give a more helpful error.
    if (!bound && !type.FindOverloads(methodName, false).empty())
      throw ReflectError("CreateActionDelegate: " + what + " is an instance method; bind it to an object");
    throw ReflectError("CreateActionDelegate: " + type.fullName() + " has no method '" + methodName + "'");
  }

  const MethodOverload* chosen = nullptr;
  if (!params.empty()) {
    for (const MethodOverload* m : candidates)
      if (FitsExactly(*m, params)) {
        chosen = m;
        break;
      }
    if (!chosen) throw ReflectError("CreateActionDelegate: " + what + " has no overload " + Signature(params));
  } else {
    // Static and instance overloads count together here, so one of each is already ambiguous for a
    // bound target.
    if (candidates.size() > 1)
      throw ReflectError("CreateActionDelegate: " + what + " has " + std::to_string(candidates.size()) +
                         " overloads; name the parameter types");
    chosen = candidates[0];
    if (chosen->MinArgs() > 0)
      throw ReflectError("CreateActionDelegate: " + what + " takes arguments; a parameterless delegate can't call it");
  }

  // A static overload drops the target, so `alive` stays empty and the target's destruction
  // doesn't silence the delegate.
  Value self = chosen->isStatic ? Value() : target;
  std::function<bool()> alive;
  if (self.kind() == Value::Kind::Object) {
    Ref<Object> ref = self.AsObject();
    alive = [ref] { return ref.alive(); };
  }
  const std::string name = actionType->Name() + " " + what;
  Value::Callable callable;
  callable.alive = alive;
  // `params` is copied, so the closure doesn't need `actionType`; `chosen` stays a raw pointer, so
  // its overload must outlive the delegate and not move.
  callable.fn = [chosen, self, params, name](std::vector<Value>& args) mutable -> Value {
    if (args.size() < params.size())
      throw ReflectError(name + ": expects " + std::to_string(params.size()) + " arguments, got " +
                         std::to_string(args.size()));
    std::vector<Value> converted;
    converted.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      try {
        converted.push_back(params[i].Coerce(args[i]));
      } catch (const ReflectError& e) {
        throw ReflectError(name + ": argument " + std::to_string(i + 1) + ": " + e.what());
      }
    }
    TypeInfo::Call(*chosen, self, converted, name);
    // The method's own result is discarded.
    return Value();
  };
  return Value(std::move(callable));
}

}  // namespace engine
