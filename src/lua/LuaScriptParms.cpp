/*
 * Gives scripts typed access to a component's list of name and value strings. Values stay as text
 * and are parsed on each request; a failed parse comes back as an empty optional, and the caller's
 * default is used if no entry fits. Lookups scan the list in order.
 */
#include "src/lua/LuaScriptParms.h"

#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "engine/core/StringUtil.h"
#include "engine/reflect/ClassBuilder.h"

namespace {

// Returns a view into the caller's text, which must outlive it. The casts are needed because
// isspace is undefined for negative char values.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<double> ParseNumber(std::string_view text) {
  std::string_view s = Trim(text);
  // from_chars accepts a leading minus but not a plus, so the plus is removed by hand.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The end test refuses trailing text: "12px" stops after two of four characters and gives
  // nothing, while " 12 " is trimmed and gives 12.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<bool> ParseBool(std::string_view text) {
  std::string_view s = Trim(text);
  if (engine::EqualsIgnoreCase(s, "true")) return true;
  if (engine::EqualsIgnoreCase(s, "false")) return false;
  return std::nullopt;
}

}  // namespace

double LuaScriptParms::getNumber(const std::string& parmName, double defaultValue) const {
  // A matching name with an unreadable value does not end the search: "fast" followed by "3" under
  // the same name gives 3.
  for (const ParmInfo& p : parms)
    if (p.name == parmName)
      if (std::optional<double> v = ParseNumber(p.value)) return *v;
  return defaultValue;
}

bool LuaScriptParms::getBool(const std::string& parmName, bool defaultValue) const {
  for (const ParmInfo& p : parms)
    if (p.name == parmName)
      if (std::optional<bool> v = ParseBool(p.value)) return *v;
  return defaultValue;
}

std::string LuaScriptParms::getString(const std::string& parmName, const std::string& defaultValue) const {
  // Unlike the parsing getters, this stops at the first matching name, even if its value is empty,
  // and returns the text untrimmed.
  for (const ParmInfo& p : parms)
    if (p.name == parmName) return p.value;
  return defaultValue;
}

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<LuaScriptParms>("", "LuaScriptParms")
      .Base<Behaviour>()
      .Property("parms",
                [](LuaScriptParms& s) {
                  // Scripts read the entries as a list of {name = ..., value = ...} records.
                  std::vector<std::map<std::string, std::string>> list;
                  // The strings are copied, so changing a record does not alter parms.
                  for (const ParmInfo& p : s.parms) list.push_back({{"name", p.name}, {"value", p.value}});
                  return list;
                })
      .Method("getNumber", &LuaScriptParms::getNumber, {"parmName", "defaultValue"})
      .Method("getBool", &LuaScriptParms::getBool, {"parmName", "defaultValue"})
      .Method("getString", &LuaScriptParms::getString, {"parmName", "defaultValue"});
}
