/*
 * Decides which described classes, members and overloads are hidden from scripts. The constructor
 * groups the entries by class path, and the Hides methods each pass their own test to AnyOnChain,
 * which tries it on the class and then on its bases. Visible uses the overload test to filter a
 * candidate list.
 */
#include "src/lua/binding/LuaBlackList.h"

#include <algorithm>

#include "src/lua/ExampleGenConfig.h"

using engine::MethodOverload;
using engine::TypeDesc;
using engine::TypeInfo;

LuaBlackList::LuaBlackList(const Entries& entries) {
  for (const auto& e : entries) {
    if (e.size() < 2) continue;
    Entry entry;
    entry.member = e[1];
    // Two strings mean the whole member; {"engine.Input", "IsJoystickPreconfigured", "string"} has
    // three, giving params = {"string"} and one overload. An overload without parameters therefore
    // can't be named alone.
    entry.wholeMember = e.size() == 2;
    entry.params.assign(e.begin() + 2, e.end());
    byType_[e[0]].push_back(std::move(entry));
  }
}

const LuaBlackList& LuaBlackList::Default() {
  static const LuaBlackList list(ExampleGenConfig::BlackList());
  return list;
}

template <typename F>
bool LuaBlackList::AnyOnChain(const TypeInfo& type, F&& test) const {
  if (byType_.empty()) return false;
  // The walk goes upwards only: an entry for a base hides the member in derived classes, but not
  // the reverse.
  for (const TypeInfo* t = &type; t; t = t->base()) {
    auto it = byType_.find(t->fullName());
    if (it == byType_.end()) continue;
    if (std::any_of(it->second.begin(), it->second.end(), test)) return true;
  }
  return false;
}

bool LuaBlackList::HidesType(const TypeInfo& type) const {
  return AnyOnChain(type, [](const Entry& e) { return e.wholeMember && e.member == "*"; });
}

bool LuaBlackList::HidesMember(const TypeInfo& type, std::string_view member) const {
  // Entries for single overloads don't count here, so a member that passes may still lose
  // overloads in Visible.
  return AnyOnChain(type, [&](const Entry& e) { return e.wholeMember && (e.member == member || e.member == "*"); });
}

bool LuaBlackList::HidesOverload(const TypeInfo& type, std::string_view member, const MethodOverload& overload) const {
  return AnyOnChain(type, [&](const Entry& e) {
    // "*" followed by parameter types matches any member's overload with exactly those types.
    if (e.member != member && e.member != "*") return false;
    if (e.wholeMember) return true;
    // Optional parameters count too: the entry must list the full signature.
    if (e.params.size() != overload.params.size()) return false;
    for (size_t i = 0; i < e.params.size(); ++i)
      if (ParamTypeName(overload.params[i].type) != e.params[i]) return false;
    return true;
  });
}

std::vector<const MethodOverload*> LuaBlackList::Visible(const TypeInfo& type, std::string_view member,
                                                         std::vector<const MethodOverload*> overloads) const {
  if (byType_.empty()) return overloads;
  std::erase_if(overloads, [&](const MethodOverload* o) { return HidesOverload(type, member, *o); });
  return overloads;
}

std::string LuaBlackList::ParamTypeName(const TypeDesc& type) {
  using K = TypeDesc::Kind;
  switch (type.kind) {
    case K::Object:
    case K::ValueType:
    case K::Enum:
    case K::Instance:
      if (const TypeInfo* t = type.type()) return t->fullName();
      return type.cppName;
    // Recursion names nested lists, so a list of string lists gives "string[][]"; an untyped list
    // gives "any[]".
    case K::List: return (type.args.empty() ? std::string("any") : ParamTypeName(type.args[0])) + "[]";
    default: return type.Name();
  }
}
