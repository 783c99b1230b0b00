/*
 * Implements a growable array whose items are converted to one element type before they are
 * stored, and describes it to scripts. Writers check the index, coerce the item and check for room
 * before they change items_, so an error in any of those steps leaves the list as it was. Searches
 * run the other way: IndexOf coerces the wanted item to the stored form, then walks the list with
 * SameItem, and Remove and Contains build on its result.
 */
#include "engine/reflect/TypedList.h"

#include <string>
#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/ReflectError.h"

namespace engine {

TypedList::TypedList(ElementType itemType)
    : type_(std::make_shared<const GenericType>(GenericType::Kind::List,
                                                std::vector<ElementType>{std::move(itemType)})) {}

// Turns a script index into a valid position or throws; Get, Set and RemoveAt rely on it, as
// neither operator[] nor erase checks bounds. With three items, 2 passes and 3 fails with "outside
// 0..2". On an empty list no index passes.
size_t TypedList::Checked(int index) const {
  if (index < 0 || index >= Count())
    throw ReflectError(type_->Name() + ": index " + std::to_string(index) + " is outside 0.." +
                       std::to_string(Count() - 1));
  return static_cast<size_t>(index);
}

// Must run before an item is added. The limit also keeps the size well within int, which Count()
// casts to.
void TypedList::CheckRoom() const {
  if (Count() >= kMaxCount) throw ReflectError(type_->Name() + ": the list is full");
}

namespace {
// Puts the list's type name in front of a coercion error, so the message says which list refused
// the item.
Value CoerceItem(const TypedList& list, const Value& item) {
  try {
    return list.itemType().Coerce(item);
  } catch (const ReflectError& e) {
    throw ReflectError(list.type()->Name() + ": " + e.what());
  }
}
}  // namespace

void TypedList::Add(const Value& item) {
  Value v = CoerceItem(*this, item);
  CheckRoom();
  items_.push_back(std::move(v));
}

void TypedList::Insert(int index, const Value& item) {
  // Unlike Checked, this accepts index == Count(), where begin() + index is end() and the insert
  // appends.
  if (index < 0 || index > Count())
    throw ReflectError(type_->Name() + ": insert index " + std::to_string(index) + " is outside 0.." +
                       std::to_string(Count()));
  Value v = CoerceItem(*this, item);
  CheckRoom();
  items_.insert(items_.begin() + index, std::move(v));
}

Value TypedList::Get(int index) const { return items_[Checked(index)]; }

void TypedList::Set(int index, const Value& item) {
  size_t i = Checked(index);
  // The slot is assigned only once coercion has returned, so a refused item leaves the old one in
  // place.
  items_[i] = CoerceItem(*this, item);
}

void TypedList::RemoveAt(int index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Checked(index))); }

bool TypedList::Remove(const Value& item) {
  int i = IndexOf(item);
  if (i < 0) return false;
  // The index comes straight from IndexOf, so it needs no second range check.
  items_.erase(items_.begin() + i);
  return true;
}

// A linear search that returns the first match, so with duplicates the lowest index wins.
int TypedList::IndexOf(const Value& item) const {
  Value v;
  try {
    v = itemType().Coerce(item);
  } catch (const ReflectError&) {
    return -1;  // an item of another type is never in the list
  }
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameItem(items_[i], v)) return static_cast<int>(i);
  return -1;
}

// Kinds must match, except that an integer and a number are compared as doubles: 2 and 2.0 are the
// same item. Both arguments are expected in coerced form when called from IndexOf.
bool TypedList::SameItem(const Value& a, const Value& b) {
  using K = Value::Kind;
  if (a.kind() != b.kind()) {
    bool numeric =
        (a.kind() == K::Integer || a.kind() == K::Number) && (b.kind() == K::Integer || b.kind() == K::Number);
    return numeric && a.AsNumber() == b.AsNumber();
  }
  switch (a.kind()) {
    case K::Nil:
      return true;
    case K::Bool:
      return a.AsBool() == b.AsBool();
    case K::Integer:
      // Two integers are compared exactly, without going through double, where neighbours above
      // 2^53 could become equal.
      return a.AsInteger() == b.AsInteger();
    case K::Number:
      // NaN is not equal to itself, so IndexOf never finds a NaN item.
      return a.AsNumber() == b.AsNumber();
    case K::String:
      return a.AsString() == b.AsString();
    case K::Object:
      return a.AsObject().raw() == b.AsObject().raw();
    case K::Vector2:
      // GetIf can be dereferenced here and below because the switch has already fixed the kind of
      // both values.
      return *a.GetIf<Vector2>() == *b.GetIf<Vector2>();
    case K::Vector3:
      return *a.GetIf<Vector3>() == *b.GetIf<Vector3>();
    case K::Vector4:
      return *a.GetIf<Vector4>() == *b.GetIf<Vector4>();
    case K::Quaternion:
      return *a.GetIf<Quaternion>() == *b.GetIf<Quaternion>();
    case K::Color:
      return *a.GetIf<Color>() == *b.GetIf<Color>();
    case K::Rect:
      return *a.GetIf<Rect>() == *b.GetIf<Rect>();
    case K::Enum:
      // The enum type counts as well as the number: value 1 of two different enums is two
      // different items.
      return a.AsEnum().value == b.AsEnum().value && a.AsEnum().type == b.AsEnum().type;
    case K::Instance:
      return a.AsInstance().ptr == b.AsInstance().ptr;
    case K::Type:
      return a.AsType() == b.AsType();
    case K::Callable:
      return &a.AsCallable() == &b.AsCallable();
    case K::List:
      // Compares addresses, not contents. Copies of one Value share the list behind a shared_ptr
      // and match; two lists built separately with equal items don't.
      return &a.AsList() == &b.AsList();
    case K::Map:
      return &a.AsMap() == &b.AsMap();
  }
  // A kind added without a case above would end here and never match, not even itself.
  return false;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<TypedList>("engine", "TypedList")
      .Property("Count", &TypedList::Count)
      .Property("ItemType", [](const TypedList& l) { return l.itemType().ToValue(); })
      .Property("Type", [](const TypedList& l) { return l.type(); })
      .Method("Add", &TypedList::Add, {"item"})
      .Method("Insert", &TypedList::Insert, {"index", "item"})
      .Method("Get", &TypedList::Get, {"index"})
      .Method("Set", &TypedList::Set, {"index", "item"})
      .Method("RemoveAt", &TypedList::RemoveAt, {"index"})
      .Method("Remove", &TypedList::Remove, {"item"})
      .Method("IndexOf", &TypedList::IndexOf, {"item"})
      .Method("Contains", &TypedList::Contains, {"item"})
      .Method("Clear", &TypedList::Clear)
      .Method("ToTable", [](const TypedList& l) { return l.items(); });
}
