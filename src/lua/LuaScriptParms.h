#pragma once
// LuaScriptParms: named string parameters that scripts read as numbers,
// booleans or strings. Each reader uses the first entry of that name whose
// value reads as the wanted kind (getString: the first entry of that name).
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "src/lua/ParmInfo.h"

class LuaScriptParms : public engine::Behaviour {
 public:
  std::vector<ParmInfo> parms;

  double getNumber(const std::string& parmName, double defaultValue) const;
  bool getBool(const std::string& parmName, bool defaultValue) const;
  std::string getString(const std::string& parmName, const std::string& defaultValue) const;
};
