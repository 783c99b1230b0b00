#pragma once
// The outcome of a call from C++ into Lua (a function handle, a chunk).
#include <vector>

#include "engine/reflect/Value.h"
#include "src/lua/binding/LuaErrors.h"

struct LuaCallResult {
  // False when the script raised an error (or a value couldn't cross); the
  // error then has "file:line: message" and the traceback.
  bool ok = true;
  std::vector<engine::Value> values;
  LuaError error;

  engine::Value first() const { return values.empty() ? engine::Value() : values.front(); }
};
