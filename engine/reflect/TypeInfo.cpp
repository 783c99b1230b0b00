/*
 * Answers lookups on a described type and turns a call by name, with its arguments as Values, into
 * a run of the bound C++ callable. The call gathers candidate overloads along the base chain,
 * scores each against the arguments and hands the winner to Call, which fills one slot per
 * parameter, invokes, and returns the result followed by the out parameters. Scoring and Call read
 * nil, defaults and out parameters by the same rules, and a change to one needs the matching
 * change in the other.
 */
#include "engine/reflect/TypeInfo.h"

#include <cmath>

#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/ValueTraits.h"
#include "engine/scene/Component.h"

namespace engine {

// Out parameters take no argument and defaulted ones may be left off: (a, b = 5, out c) gives 1
// here and 2 from MaxArgs.
size_t MethodOverload::MinArgs() const {
  size_t n = 0;
  for (auto& p : params)
    if (!p.out && !p.defaultValue) ++n;
  return n;
}

size_t MethodOverload::MaxArgs() const {
  size_t n = 0;
  for (auto& p : params)
    if (!p.out) ++n;
  return n;
}

bool MethodOverload::HasOut() const {
  for (auto& p : params)
    if (p.out) return true;
  return false;
}

TypeInfo::TypeInfo(std::string ns, std::string name, const std::type_info& cpp, TypeKind kind)
    : ns_(std::move(ns)), name_(std::move(name)), cpp_(&cpp), kind_(kind) {}

std::string TypeInfo::fullName() const { return ns_.empty() ? name_ : ns_ + "." + name_; }

// Only the base's C++ type is stored, so a class can be registered before its base; the lookup
// happens on each call. An unregistered base gives null, which ends every walk up the chain at
// this class.
const TypeInfo* TypeInfo::base() const {
  return base_ ? TypeRegistry::Get().Find(std::type_index(*base_)) : nullptr;
}

// Comparing addresses is enough because the registry keeps one TypeInfo per C++ type.
bool TypeInfo::IsSubclassOf(const TypeInfo* other) const {
  if (!other) return false;
  for (const TypeInfo* t = this; t; t = t->base())
    if (t == other) return true;
  return false;
}

const PropertyInfo* TypeInfo::FindProperty(std::string_view name) const {
  for (const TypeInfo* t = this; t; t = t->base())
    for (auto& p : t->properties_)
      if (p.name == name) return &p;
  return nullptr;
}

// A derived method doesn't hide base overloads of the same name: all are returned, and as
// SelectOverload keeps the earlier candidate on a tie, the derived one wins when both fit equally.
// The pointers lead into the overload vectors and hold only while those don't change.
std::vector<const MethodOverload*> TypeInfo::FindOverloads(std::string_view name, bool isStatic) const {
  std::vector<const MethodOverload*> out;
  for (const TypeInfo* t = this; t; t = t->base())
    for (auto& m : t->methods_)
      if (m.name == name)
        for (auto& o : m.overloads)
          if (o.isStatic == isStatic) out.push_back(&o);
  return out;
}

std::vector<const MethodOverload*> TypeInfo::FindExtensionOverloads(std::string_view name) const {
  std::vector<const MethodOverload*> out;
  const TypeRegistry& registry = TypeRegistry::Get();
  for (const TypeInfo* t = this; t; t = t->base())
    for (const ExtensionMethod* e : registry.ExtensionsOf(*t))
      if (e->method.name == name)
        for (auto& o : e->method.overloads) out.push_back(&o);
  return out;
}

std::optional<int64_t> TypeInfo::EnumValueOf(std::string_view member) const {
  for (auto& m : enumMembers_)
    if (m.name == member) return m.value;
  return std::nullopt;
}

// When several members share a value, the one added first is returned.
const EnumMember* TypeInfo::EnumMemberOf(int64_t value) const {
  for (auto& m : enumMembers_)
    if (m.value == value) return &m;
  return nullptr;
}

Ref<Component> TypeInfo::CreateComponent() const { return createComponent_ ? createComponent_() : Ref<Component>(); }

// `p` must point to an instance of exactly this class: each toBase_ reads the untyped pointer as
// its own class and returns the base's address, which may differ. A class without toBase_ ends the
// walk with null, even if the target lies further up.
void* TypeInfo::Upcast(void* p, const TypeInfo* target) const {
  for (const TypeInfo* t = this; t && p; t = t->base()) {
    if (t == target) return p;
    p = t->toBase_ ? t->toBase_(p) : nullptr;
  }
  return nullptr;
}

// Finds or adds the entry for a name. The reference holds only until another new name is added,
// since push_back may move the elements.
MethodInfo& TypeInfo::MethodSlot(const std::string& name) {
  for (auto& m : methods_)
    if (m.name == name) return m;
  methods_.push_back(MethodInfo{name, {}});
  return methods_.back();
}

namespace {

constexpr int kReject = -1;

bool IsExactInteger(const Value& v) {
  if (v.kind() != Value::Kind::Number) return false;
  double d = v.AsNumber();
  // An infinity equals its own trunc, so isfinite is what keeps it out. 3.0 passes, 3.5 and NaN
  // don't.
  return std::isfinite(d) && d == std::trunc(d);
}

// How well `v` fits `desc`: 3 exact, 2 converted, 1 weak (nil for a nullable
// type, a name for a type), kReject when it doesn't fit.
int Match(const TypeDesc& desc, const Value& v) {
  using K = TypeDesc::Kind;
  using VK = Value::Kind;
  VK k = v.kind();
  switch (desc.kind) {
    case K::Void: return kReject;
    // Scores below an exact or converted fit, so an overload that names the argument's type beats
    // one taking anything.
    case K::Any: return 1;
    case K::Bool: return k == VK::Bool ? 3 : kReject;
    case K::Integer:
      if (k == VK::Integer) return 3;
      if (k == VK::Enum || IsExactInteger(v)) return 2;
      return kReject;
    case K::Number:
      if (k == VK::Number) return 3;
      return k == VK::Integer ? 2 : kReject;
    case K::String:
    case K::Bytes:
      if (k == VK::String) return 3;
      // nil passes as the empty text, but an overload that takes it as nothing fits better.
      return k == VK::Nil ? 0 : kReject;
    case K::Object: {
      if (k == VK::Nil) return 1;
      if (k != VK::Object) return kReject;
      Object* o = v.AsObject().get();
      if (!o) return 1;  // destroyed: passes as null
      return desc.isInstance && desc.isInstance(o) ? 3 : kReject;
    }
    case K::ValueType: {
      const std::type_info* t = Value::ValueTypeOf(k);
      if (!t || !desc.cpp) return kReject;
      if (*t == *desc.cpp) return 3;
      bool v2 = *t == typeid(Vector2) || *t == typeid(Vector3);
      bool d2 = *desc.cpp == typeid(Vector2) || *desc.cpp == typeid(Vector3);
      return v2 && d2 ? 2 : kReject;
    }
    case K::Enum:
      if (k == VK::Enum) {
        const TypeInfo* want = desc.type();
        const TypeInfo* got = v.AsEnum().type;
        // Two different enum types are refused only when both descriptions are known; if either is
        // missing, the value passes.
        return (!want || !got || want == got) ? 3 : kReject;
      }
      if (k == VK::Integer) return 2;
      return IsExactInteger(v) ? 1 : kReject;
    case K::Instance:
      if (k == VK::Nil) return 1;
      return desc.cpp && reflect_detail::InstancePointer(v, *desc.cpp) ? 3 : kReject;
    case K::List:
      // Only the container's kind is looked at here, not its items.
      if (k == VK::List) return 2;
      return k == VK::Nil ? 1 : kReject;
    case K::Map:
      if (k == VK::Map) return 2;
      return k == VK::Nil ? 1 : kReject;
    case K::Function:
      if (k == VK::Callable) return 3;
      return k == VK::Nil ? 1 : kReject;
    case K::Type:
      if (k == VK::Type) return 3;
      // A string scores 1 here but 3 for a string parameter, so the string overload wins if there
      // are both.
      return (k == VK::String || k == VK::Nil) ? 1 : kReject;
  }
  return kReject;
}

}  // namespace

std::string TypeInfo::ArgTypes(std::span<const Value> args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += args[i].TypeName();
  }
  return out;
}

const MethodOverload* TypeInfo::SelectOverload(const std::vector<const MethodOverload*>& candidates,
                                               std::span<const Value> args) {
  const MethodOverload* best = nullptr;
  int bestScore = kReject;
  for (const MethodOverload* m : candidates) {
    // The upper bound also keeps the unsigned subtraction MaxArgs() - args.size() below from
    // wrapping.
    if (args.size() < m->MinArgs() || args.size() > m->MaxArgs()) continue;
    int score = 0;
    size_t a = 0;
    for (auto& p : m->params) {
      if (p.out) continue;
      if (a >= args.size()) break;
      const Value& v = args[a++];
      // The order matters: nil for a defaulted parameter is accepted even if the parameter is
      // required, because Call puts the default in its place. Any other null-like value, such as a
      // destroyed object, is refused for a required parameter although Match might let it through.
      int s = (v.IsNil() && p.defaultValue) ? 1 : (p.required && v.IsNullLike()) ? kReject : Match(p.type, v);
      if (s == kReject) {
        score = kReject;
        break;
      }
      score += s;
    }
    // Has to come before the weighting, which can take a valid overload to -1 or lower: no
    // arguments and two optional parameters make 0 * 4 - 2 = -2.
    if (score == kReject) continue;
    // Prefer the overload that uses all given arguments without defaults.
    score = score * 4 - static_cast<int>(m->MaxArgs() - args.size());
    // For one integer argument, f(integer) scores 3 * 4 = 12, f(integer, x = 1) scores 12 - 1 = 11
    // and f(number) scores 2 * 4 = 8. Testing !best admits a first candidate whose weighted score
    // isn't above kReject.
    if (!best || score > bestScore) {
      best = m;
      bestScore = score;
    }
  }
  return best;
}

namespace {

// The argument slots of a call, reused from a per-thread pool: a bound call
// is the scripts' hot path and mostly passes a handful of values. Nested
// calls take further vectors from the pool.
struct SlotVector {
  explicit SlotVector(size_t n) {
    auto& pool = Pool();
    if (!pool.empty()) {
      slots = std::move(pool.back());
      pool.pop_back();
    }
    // A pooled vector comes back empty but with its capacity, so this seldom allocates and every
    // slot starts as a default Value.
    slots.resize(n);
  }
  ~SlotVector() {
    // Clearing drops the values now instead of keeping them alive in the pool. The limits bound
    // what each thread retains; a vector with room for more than 64 slots is freed.
    slots.clear();
    auto& pool = Pool();
    if (pool.size() < 16 && slots.capacity() <= 64) pool.push_back(std::move(slots));
  }
  SlotVector(const SlotVector&) = delete;
  SlotVector& operator=(const SlotVector&) = delete;

  static std::vector<std::vector<Value>>& Pool() {
    thread_local std::vector<std::vector<Value>> pool;
    return pool;
  }
  std::vector<Value> slots;
};

}  // namespace

std::vector<Value> TypeInfo::Call(const MethodOverload& overload, Value& self, std::span<const Value> args,
                                  std::string_view what) {
  // Slots match the parameter list one to one, out parameters included, while `given` counts only
  // the visible ones.
  SlotVector held(overload.params.size());
  std::vector<Value>& slots = held.slots;
  size_t given = 0;
  for (size_t i = 0; i < overload.params.size(); ++i) {
    const ParamInfo& p = overload.params[i];
    if (p.out) continue;
    // A nil for a defaulted parameter still uses up its position: (a, b = 5, c = 1) called with
    // (1, nil, 7) fills 1, 5, 7.
    if (given < args.size() && !(args[given].IsNil() && p.defaultValue)) {
      slots[i] = args[given];
    } else if (p.defaultValue) {
      slots[i] = *p.defaultValue;
    } else {
      throw ReflectError(std::string(what) + ": missing argument " + std::to_string(given + 1) + " (" + p.name + ")");
    }
    // Checked after the slot is filled, so a null-like default is refused too, and before ++given,
    // so given + 1 is still this argument's number.
    if (p.required && slots[i].IsNullLike())
      throw ReflectError(std::string(what) + ": argument " + std::to_string(given + 1) + " (" + p.name +
                         "): expected " + p.type.Name() + ", got " +
                         (slots[i].IsNil() ? std::string("nil") : "a destroyed " + slots[i].TypeName()));
    ++given;
  }
  // By now `given` has gone up once per visible parameter, so it equals MaxArgs().
  if (args.size() > given)
    throw ReflectError(std::string(what) + ": takes at most " + std::to_string(given) + " arguments, got " +
                       std::to_string(args.size()));
  Value result;
  // A failed conversion inside invoke carries just a slot index; the parameter's name and visible
  // number are added here. Other exceptions pass through unchanged.
  try {
    result = overload.invoke(self, slots);
  } catch (const reflect_detail::ArgumentError& e) {
    throw ReflectError(ArgumentFailure(overload, e.index, e.what(), what));
  }
  std::vector<Value> results;
  if (overload.result.kind != TypeDesc::Kind::Void) results.push_back(std::move(result));
  for (size_t i = 0; i < overload.params.size(); ++i)
    if (overload.params[i].out) results.push_back(std::move(slots[i]));
  return results;
}

// Turns a slot index into the number the caller counts by: for (out a, b, c), index 2 is reported
// as argument 2 (c).
std::string TypeInfo::ArgumentFailure(const MethodOverload& overload, size_t index, std::string_view message,
                                      std::string_view what) {
  if (index >= overload.params.size()) return std::string(what) + ": receiver: " + std::string(message);
  size_t visible = 1;
  for (size_t i = 0; i < index; ++i)
    if (!overload.params[i].out) ++visible;
  return std::string(what) + ": argument " + std::to_string(visible) + " (" + overload.params[index].name +
         "): " + std::string(message);
}

std::vector<Value> TypeInfo::InvokeNamed(std::string_view method, Value& self, std::span<const Value> args,
                                         bool isStatic) const {
  std::string what = name_ + "." + std::string(method);
  auto candidates = FindOverloads(method, isStatic);
  // Extensions are tried only if the class and its bases have no method of that name at all. A
  // static one blocks them, and the instance call then fails as having no such method.
  if (candidates.empty() && !isStatic && FindOverloads(method, true).empty()) candidates = FindExtensionOverloads(method);
  if (candidates.empty())
    throw ReflectError(fullName() + " has no " + (isStatic ? "static " : "") + "method '" + std::string(method) + "'");
  const MethodOverload* chosen = SelectOverload(candidates, args);
  // With a single candidate its own conversion error is the clearest message.
  if (!chosen && candidates.size() == 1) chosen = candidates[0];
  if (!chosen) throw ReflectError(what + ": no overload takes (" + ArgTypes(args) + ")");
  return Call(*chosen, self, args, what);
}

std::vector<Value> TypeInfo::InvokeMethod(std::string_view method, Value& self, std::span<const Value> args) const {
  return InvokeNamed(method, self, args, false);
}

std::vector<Value> TypeInfo::InvokeStatic(std::string_view method, std::span<const Value> args) const {
  // invoke takes a receiver by reference even for static members, so an empty Value stands in.
  Value none;
  return InvokeNamed(method, none, args, true);
}

// Only this class's own constructors are candidates; the base chain isn't searched.
Value TypeInfo::Construct(std::span<const Value> args) const {
  if (constructors_.empty()) throw ReflectError(fullName() + " has no constructor");
  std::vector<const MethodOverload*> candidates;
  for (auto& c : constructors_) candidates.push_back(&c);
  const MethodOverload* chosen = SelectOverload(candidates, args);
  if (!chosen && candidates.size() == 1) chosen = candidates[0];
  if (!chosen) throw ReflectError(name_ + ": no constructor takes (" + ArgTypes(args) + ")");
  Value none;
  auto results = Call(*chosen, none, args, name_);
  return results.empty() ? Value() : results[0];
}

Value TypeInfo::GetProperty(Value& self, std::string_view property) const {
  const PropertyInfo* p = FindProperty(property);
  if (!p) throw ReflectError(fullName() + " has no member '" + std::string(property) + "'");
  return p->get(self);
}

void TypeInfo::SetProperty(Value& self, std::string_view property, const Value& value) const {
  const PropertyInfo* p = FindProperty(property);
  if (!p) throw ReflectError(fullName() + " has no member '" + std::string(property) + "'");
  // The nearest declaration decides: a read-only property in a derived class hides a writable one
  // of the same name in a base.
  if (!p->set) throw ReflectError(name_ + "." + std::string(property) + " is read-only");
  p->set(self, value);
}

}  // namespace engine
