#pragma once
// LuaCustomExport: the tweening package's types the scripts use (its
// enumerations, entry classes, tweener and sequence types, callbacks and
// extension classes). Recorded as data, like ExampleGenConfig; script paths.
#include <string>
#include <vector>

class LuaCustomExport {
 public:
  LuaCustomExport() = delete;

  static const std::vector<std::string>& tween_lua_call_cs_list();
};
