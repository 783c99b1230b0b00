/*
 * Builds container and delegate types from item types, names them and creates containers of them.
 * The constructor checks the arguments once; Name and CreateInstance then rely on that, as the
 * arguments never change afterwards. The reflection block at the end exposes the same methods to
 * scripts, with CreateInstance registered twice so that the length can be left out.
 */
#include "engine/reflect/GenericType.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypedArray.h"
#include "engine/reflect/TypedDictionary.h"
#include "engine/reflect/TypedList.h"

namespace engine {

GenericType::GenericType(Kind kind, std::vector<ElementType> args) : kind_(kind), args_(std::move(args)) {
  // CreateInstance reads args_[0] and args_[1] without looking at the size, so these count checks
  // have to stay in step with it.
  switch (kind_) {
    case Kind::Array:
    case Kind::List:
      if (args_.size() != 1) throw ReflectError("an array or list type takes one item type");
      break;
    case Kind::Dictionary:
      if (args_.size() != 2) throw ReflectError("a dictionary type takes a key type and a value type");
      if (!args_[0].IsKeyType()) throw ReflectError(args_[0].Name() + " can't be a dictionary key type");
      break;
    case Kind::Action:
      if (args_.size() > kMaxActionParams)
        throw ReflectError("a delegate type takes at most 3 parameter types, got " + std::to_string(args_.size()));
      break;
  }
}

std::string GenericType::Name() const {
  std::string list;
  // Item names are built recursively, so nested types spell themselves out: a list whose item type
  // is List<int> gives "List<List<int>>".
  for (size_t i = 0; i < args_.size(); ++i) list += (i ? ", " : "") + args_[i].Name();
  switch (kind_) {
    case Kind::Array:
      return list + "[]";
    case Kind::List:
      return "List<" + list + ">";
    case Kind::Dictionary:
      return "Dictionary<" + list + ">";
    case Kind::Action:
      return args_.empty() ? "Action" : "Action<" + list + ">";
  }
  return list;
}

Value GenericType::CreateInstance(int length) const {
  switch (kind_) {
    case Kind::Array:
      // Only arrays use the length; lists and dictionaries ignore it and start empty.
      return ToValue(std::make_shared<TypedArray>(args_[0], length));
    case Kind::List:
      return ToValue(std::make_shared<TypedList>(args_[0]));
    case Kind::Dictionary:
      return ToValue(std::make_shared<TypedDictionary>(args_[0], args_[1]));
    case Kind::Action:
      break;
  }
  throw ReflectError(Name() + " is a delegate type: bind a method to it instead");
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GenericType>("engine", "GenericType")
      .Property("Name", &GenericType::Name)
      .Property("ArgumentCount", [](const GenericType& g) { return static_cast<int>(g.args().size()); })
      .Method("GetArgument",
              [](const GenericType& g, int index) {
                // The index counts from zero: for a dictionary type 0 gives the key type, 1 the
                // value type, and 2 throws.
                if (index < 0 || static_cast<size_t>(index) >= g.args().size())
                  throw ReflectError("GenericType.GetArgument: index " + std::to_string(index) + " out of range");
                return g.args()[static_cast<size_t>(index)].ToValue();
              },
              {"index"})
      .Method("CreateInstance", [](const GenericType& g) { return g.CreateInstance(0); })
      .Method("CreateInstance", [](const GenericType& g, int length) { return g.CreateInstance(length); }, {"length"})
      .Method("ToString", &GenericType::Name);
}
