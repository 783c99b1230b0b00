/*
 * Implements a bounds-checked array of Values that share one element type, and describes it to
 * scripts. Get and Set both go through Checked, and Set coerces each value to the element type
 * before storing it.
 */
#include "engine/reflect/TypedArray.h"

#include <string>
#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/ReflectError.h"

namespace engine {

TypedArray::TypedArray(ElementType itemType, int length)
    : type_(std::make_shared<const GenericType>(GenericType::Kind::Array,
                                                std::vector<ElementType>{std::move(itemType)})) {
  // Refused before the cast to size_t, which would turn -1 into a huge length.
  if (length < 0 || length > kMaxLength)
    throw ReflectError("an array length must be 0 to " + std::to_string(kMaxLength) + ", got " +
                       std::to_string(length));
  // `this->` is needed: the parameter of the same name has already been moved from.
  items_.assign(static_cast<size_t>(length), this->itemType().DefaultValue());
}

size_t TypedArray::Checked(int index) const {
  if (index < 0 || index >= Length())
    throw ReflectError(type_->Name() + ": index " + std::to_string(index) + " is outside 0.." +
                       std::to_string(Length() - 1));
  return static_cast<size_t>(index);
}

Value TypedArray::Get(int index) const { return items_[Checked(index)]; }

void TypedArray::Set(int index, const Value& value) {
  size_t i = Checked(index);
  try {
    // Coerce throws before the assignment, so the old item survives a failure. Checked stays
    // outside the try, so index errors aren't wrapped a second time.
    items_[i] = itemType().Coerce(value);
  } catch (const ReflectError& e) {
    throw ReflectError(type_->Name() + ": item " + std::to_string(index) + ": " + e.what());
  }
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<TypedArray>("engine", "TypedArray")
      .Property("Length", &TypedArray::Length)
      .Property("Count", &TypedArray::Length)
      .Property("ItemType", [](const TypedArray& a) { return a.itemType().ToValue(); })
      .Property("Type", [](const TypedArray& a) { return a.type(); })
      .Method("Get", &TypedArray::Get, {"index"})
      .Method("Set", &TypedArray::Set, {"index", "value"})
      .Method("ToTable", [](const TypedArray& a) { return a.items(); });
}
