#pragma once
// LuaBlackList: members that scripts must not reach although the classes that
// declare them are described (they don't exist on the device). The binding
// and the API annotations both leave them out.
//
// An entry is a class path, a member name and, for one overload, the type of
// each of its parameters as scripts name them ("string", "number",
// "integer", "boolean", "bytes", a class path such as "engine.Vector3", a
// list as "string[]"):
//   {"engine.WWW", "movie"}                        the member, every overload
//   {"engine.Input", "IsJoystickPreconfigured", "string"}   that overload only
//   {"engine.MovieTexture", "*"}                   the class itself: no class
//                                                  table, no members
// An entry also holds for the classes derived from the one it names.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/reflect/TypeInfo.h"

class LuaBlackList {
 public:
  using Entries = std::vector<std::vector<std::string>>;

  // Entries with fewer than two strings are ignored.
  explicit LuaBlackList(const Entries& entries);

  // The list the binding applies: ExampleGenConfig.BlackList.
  static const LuaBlackList& Default();

  bool HidesType(const engine::TypeInfo& type) const;
  // The whole member (every overload), or the whole class.
  bool HidesMember(const engine::TypeInfo& type, std::string_view member) const;
  bool HidesOverload(const engine::TypeInfo& type, std::string_view member,
                     const engine::MethodOverload& overload) const;
  // `overloads` without the hidden ones.
  std::vector<const engine::MethodOverload*> Visible(const engine::TypeInfo& type, std::string_view member,
                                                     std::vector<const engine::MethodOverload*> overloads) const;

  // A parameter type as entries name it.
  static std::string ParamTypeName(const engine::TypeDesc& type);

 private:
  struct Entry {
    std::string member;
    bool wholeMember = true;
    std::vector<std::string> params;
  };
  // Entries of the classes on `type`'s base chain, most derived first.
  template <typename F>
  bool AnyOnChain(const engine::TypeInfo& type, F&& test) const;

  std::unordered_map<std::string, std::vector<Entry>> byType_;
};
