#pragma once
// ParmInfo: one named string parameter of a LuaScriptParms component.
#include <string>

struct ParmInfo {
  std::string name;
  std::string value;
};
