/*
 * Implements the dynamically typed value that the reflection code passes around: one variant, v_,
 * holding nil, a plain value, an object, a type, a function or a container. The As accessors look
 * for the alternative they want, a few also convert from a related one, and the rest ends in
 * Expected, which throws a ReflectError naming the kind found. TypeName supplies that name and is
 * also used by ToString, so it has to answer for values of every kind without calling the throwing
 * accessors.
 */
#include "engine/reflect/Value.h"

#include <cmath>

#include "engine/core/Format.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

namespace {
// Being noreturn, it lets an accessor end with this call and no return statement after it.
[[noreturn]] void Expected(const char* expected, const Value& got) {
  throw ReflectError(std::string("expected ") + expected + ", got " + got.TypeName());
}
}  // namespace

// Copies are shallow for lists, maps and functions: these sit behind a shared_ptr to const, so the
// copy refers to the same one.
Value::Value(const Value& other) = default;
// The noexcept matters to std::vector<Value>, which moves its items when it grows only if moving
// can't throw, and otherwise copies them.
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;
Value::~Value() = default;

// A null reference leaves v_ at its default, so a null object becomes nil and not an empty Object
// value. AsObject does the reverse and turns nil into a null reference.
Value::Value(Ref<Object> o) {
  if (o.raw()) v_ = std::move(o);
}

// A null type gives nil, so a Type value made here always has a type to point at.
Value Value::FromType(const TypeInfo* type) {
  Value v;
  if (type) v.v_ = type;
  return v;
}

// An empty function gives nil, so a Callable made here can be invoked. The alive test is only
// stored along with it; nothing calls it at this point.
Value Value::FromFunction(std::function<Value(std::vector<Value>&)> fn, std::function<bool()> alive) {
  if (!fn) return Value();
  return Value(Callable{std::move(fn), std::move(alive)});
}

// Gives the C++ type for the six math and color structs and null for other kinds, so callers must
// test the result.
const std::type_info* Value::ValueTypeOf(Kind kind) {
  switch (kind) {
    case Kind::Vector2: return &typeid(Vector2);
    case Kind::Vector3: return &typeid(Vector3);
    case Kind::Vector4: return &typeid(Vector4);
    case Kind::Quaternion: return &typeid(Quaternion);
    case Kind::Color: return &typeid(Color);
    case Kind::Rect: return &typeid(Rect);
    default: return nullptr;
  }
}

// Wider than IsNil: a value can be of kind Object and still hold a reference that tests false, and
// that counts as null too.
bool Value::IsNullLike() const {
  if (IsNil()) return true;
  if (auto* o = std::get_if<Ref<Object>>(&v_)) return !*o;
  return false;
}

bool Value::AsBool() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  Expected("boolean", *this);
}

// Accepts an integer, a number with an exact integer value, or an enum value. So 3.0 gives 3,
// while 3.5, NaN and the infinities throw; a boolean is not converted.
int64_t Value::AsInteger() const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (auto* d = std::get_if<double>(&v_)) {
    // Exact integers only; the range test keeps the cast defined.
    if (std::isfinite(*d) && *d == std::trunc(*d) && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
      return static_cast<int64_t>(*d);
    // Reports the number itself, since "got number" alone wouldn't show why this one was refused.
    throw ReflectError("expected integer, got number " + ToText(*d));
  }
  if (auto* e = std::get_if<EnumValue>(&v_)) return e->value;
  Expected("integer", *this);
}

// An integer beyond 2^53 in size may be rounded, as double can't hold each of them. Enum values
// are refused here, though AsInteger takes them.
double Value::AsNumber() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  Expected("number", *this);
}

// The reference points into this Value, so it must not be used after the Value is changed or
// destroyed.
const std::string& Value::AsString() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  Expected("string", *this);
}

// Nil is a valid input and yields a null reference, so callers have to test the result before
// using it.
Ref<Object> Value::AsObject() const {
  if (IsNil()) return {};
  if (auto* o = std::get_if<Ref<Object>>(&v_)) return *o;
  Expected("object", *this);
}

// The reference points to the shared list, not into this Value; it stays good while any holder of
// that list remains. AsMap and AsCallable work the same way.
const Value::ListType& Value::AsList() const {
  if (auto* l = std::get_if<std::shared_ptr<const ListType>>(&v_)) return **l;
  Expected("list", *this);
}

const Value::MapType& Value::AsMap() const {
  if (auto* m = std::get_if<std::shared_ptr<const MapType>>(&v_)) return **m;
  Expected("map", *this);
}

const Value::Callable& Value::AsCallable() const {
  if (auto* c = std::get_if<std::shared_ptr<const Callable>>(&v_)) return **c;
  Expected("function", *this);
}

Value::EnumValue Value::AsEnum() const {
  if (auto* e = std::get_if<EnumValue>(&v_)) return *e;
  Expected("enum value", *this);
}

const Value::Instance& Value::AsInstance() const {
  if (auto* i = std::get_if<Instance>(&v_)) return *i;
  Expected("instance", *this);
}

const TypeInfo* Value::AsType() const {
  if (auto* t = std::get_if<const TypeInfo*>(&v_)) return *t;
  Expected("type", *this);
}

std::string Value::TypeName() const {
  switch (kind()) {
    case Kind::Nil: return "nil";
    case Kind::Bool: return "boolean";
    case Kind::Integer: return "integer";
    case Kind::Number: return "number";
    case Kind::String: return "string";
    case Kind::Object: {
      const Ref<Object>& o = std::get<Ref<Object>>(v_);
      // Asks the registry for the type of the object itself, so the name can be more specific than
      // the fallback "Object".
      const TypeInfo* t = TypeRegistry::Get().TypeOf(o.raw());
      return t ? t->name() : std::string("Object");
    }
    case Kind::Vector2: return "Vector2";
    case Kind::Vector3: return "Vector3";
    case Kind::Vector4: return "Vector4";
    case Kind::Quaternion: return "Quaternion";
    case Kind::Color: return "Color";
    case Kind::Rect: return "Rect";
    case Kind::List: return "list";
    case Kind::Map: return "map";
    case Kind::Callable: return "function";
    case Kind::Enum: {
      auto e = std::get<EnumValue>(v_);
      return e.type ? e.type->name() : std::string("enum value");
    }
    case Kind::Instance: {
      const auto& i = std::get<Instance>(v_);
      // The recorded type wins; the C++ type is looked up only without one. An instance with no
      // type must therefore have cpp set, as it is dereferenced here.
      const TypeInfo* t = i.type ? i.type : TypeRegistry::Get().Find(std::type_index(*i.cpp));
      return t ? t->name() : std::string("instance");
    }
    case Kind::Type: return "type";
  }
  return "?";
}

// Text for people and messages, not a form to read back: the string "2" and the integer 2 give the
// same result.
std::string Value::ToString() const {
  switch (kind()) {
    case Kind::Nil: return "Null";
    case Kind::Bool: return ToText(std::get<bool>(v_));
    // The cast picks the same ToText overload whichever built-in type int64_t stands for on the
    // platform.
    case Kind::Integer: return ToText(static_cast<long long>(std::get<int64_t>(v_)));
    case Kind::Number: return ToText(std::get<double>(v_));
    case Kind::String: return std::get<std::string>(v_);
    case Kind::Object: {
      const Ref<Object>& o = std::get<Ref<Object>>(v_);
      // Must come before o->name(), which needs a live reference. The text is "null" here but
      // "Null" for nil.
      if (!o) return "null";
      // An object named Lamp whose type is Light reads "Lamp (Light)".
      return o->name() + " (" + TypeName() + ")";
    }
    case Kind::Vector2: {
      auto v = std::get<Vector2>(v_);
      return Format("({0}, {1})", v.x, v.y);
    }
    case Kind::Vector3: {
      auto v = std::get<Vector3>(v_);
      return Format("({0}, {1}, {2})", v.x, v.y, v.z);
    }
    case Kind::Vector4: {
      auto v = std::get<Vector4>(v_);
      return Format("({0}, {1}, {2}, {3})", v.x, v.y, v.z, v.w);
    }
    case Kind::Quaternion: {
      auto q = std::get<Quaternion>(v_);
      return Format("({0}, {1}, {2}, {3})", q.x, q.y, q.z, q.w);
    }
    case Kind::Color: {
      auto c = std::get<Color>(v_);
      return Format("RGBA({0}, {1}, {2}, {3})", c.r, c.g, c.b, c.a);
    }
    case Kind::Rect: {
      auto r = std::get<Rect>(v_);
      return Format("(x:{0}, y:{1}, width:{2}, height:{3})", r.x, r.y, r.width, r.height);
    }
    case Kind::Enum: {
      auto e = std::get<EnumValue>(v_);
      // Falls back to the number when there is no type or the value matches no member, as a
      // combination of flags may not.
      if (e.type)
        if (const EnumMember* m = e.type->EnumMemberOf(e.value)) return m->name;
      return ToText(static_cast<long long>(e.value));
    }
    case Kind::Type: {
      const TypeInfo* t = std::get<const TypeInfo*>(v_);
      return t ? t->fullName() : std::string("type");
    }
    // Lists, maps, functions and instances show only their type name, not their contents.
    default: return TypeName();
  }
}

// Stricter than TypedList::SameItem: the kinds must be equal, so integer 2 and number 2.0 are not
// the same here. Strings and vectors compare by value, objects, lists and instances by identity.
bool Value::SameAs(const Value& other) const {
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Nil:
      return true;
    case Kind::Bool:
      return *GetIf<bool>() == *other.GetIf<bool>();
    case Kind::Integer:
      return *GetIf<int64_t>() == *other.GetIf<int64_t>();
    case Kind::Number:
      return *GetIf<double>() == *other.GetIf<double>();
    case Kind::String:
      return *GetIf<std::string>() == *other.GetIf<std::string>();
    case Kind::Object:
      return AsObject().raw() == other.AsObject().raw();
    case Kind::Vector2:
      return *GetIf<Vector2>() == *other.GetIf<Vector2>();
    case Kind::Vector3:
      return *GetIf<Vector3>() == *other.GetIf<Vector3>();
    case Kind::List:
      return &AsList() == &other.AsList();
    case Kind::Instance:
      return AsInstance().ptr == other.AsInstance().ptr;
    default:
      return false;
  }
}

}  // namespace engine
