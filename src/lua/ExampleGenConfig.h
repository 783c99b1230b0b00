#pragma once
// ExampleGenConfig: the lists that decide which engine types the scripts may
// use and which function types Lua functions convert into. Scripts reach
// classes through their reflection descriptions, so LuaCallHost and
// HostCallLua record the surface the game's scripts were written against (the
// export test holds the binding to the entries that exist); BlackList is
// applied: the binding leaves its members out (LuaBlackList).
//
// Entries are script paths ("engine.Vector3"); a blacklist entry is a type
// path, a member name and, for one overload, its parameter type names.
#include <string>
#include <vector>

class ExampleGenConfig {
 public:
  ExampleGenConfig() = delete;

  static const std::vector<std::string>& LuaCallHost();
  static const std::vector<std::string>& HostCallLua();
  static const std::vector<std::vector<std::string>>& BlackList();
};
