#include "src/lua/ApiAnnotations.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string_view>

#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"
#include "src/lua/binding/LuaBlackList.h"

using engine::MethodOverload;
using engine::ParamInfo;
using engine::TypeDesc;
using engine::TypeInfo;
using engine::TypeKind;

namespace {

bool IsKeyword(std::string_view s) {
  static const std::set<std::string_view> kKeywords = {
      "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
      "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
  return kKeywords.count(s) > 0;
}

bool IsIdentifier(std::string_view s) {
  if (s.empty() || IsKeyword(s)) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// `table.key` or `table["key"]` when the key isn't a plain name.
std::string Member(const std::string& table, std::string_view key) {
  if (IsIdentifier(key)) return table + "." + std::string(key);
  return table + "[" + Quote(key) + "]";
}

// How a script reaches a class table: namespace parts then the name.
std::string TablePath(const std::string& ns, const std::string& name) {
  std::string path;
  size_t start = 0;
  while (start < ns.size()) {
    size_t end = ns.find('.', start);
    if (end == std::string::npos) end = ns.size();
    std::string_view part(ns.data() + start, end - start);
    path = path.empty() ? std::string(part) : Member(path, part);
    start = end + 1;
  }
  return path.empty() ? name : Member(path, name);
}

std::string TypeName(const TypeDesc& d);

std::string ArgOrAny(const TypeDesc& d, size_t i) { return i < d.args.size() ? TypeName(d.args[i]) : "any"; }

std::string TypeName(const TypeDesc& d) {
  using K = TypeDesc::Kind;
  switch (d.kind) {
    case K::Void:
      return "nil";
    case K::Any:
      return "any";
    case K::Bool:
      return "boolean";
    case K::Integer:
      return "integer";
    case K::Number:
      return "number";
    case K::String:
    case K::Bytes:
      return "string";  // byte arrays cross as strings
    case K::Object:
    case K::ValueType:
    case K::Enum:
    case K::Instance:
      // An unregistered class has no table a script could name.
      if (const TypeInfo* t = d.type()) return t->fullName();
      return "any";
    case K::List: {
      std::string element = ArgOrAny(d, 0);
      // A function or union element needs parentheses before [].
      if (element.find_first_of(" |") != std::string::npos) element = "(" + element + ")";
      return element + "[]";
    }
    case K::Map:
      return "table<string, " + ArgOrAny(d, 0) + ">";
    case K::Function: {
      std::string text = "fun(";
      for (size_t i = 1; i < d.args.size(); ++i) {
        if (i > 1) text += ", ";
        text += "arg" + std::to_string(i) + ": " + TypeName(d.args[i]);
      }
      text += ")";
      if (!d.args.empty() && d.args[0].kind != K::Void) text += ": " + TypeName(d.args[0]);
      return text;
    }
    case K::Type:
      return "table";  // a class or enum table
  }
  return "any";
}

std::string ParamName(const ParamInfo& p, size_t index) {
  if (p.name.empty()) return "arg" + std::to_string(index + 1);
  if (IsIdentifier(p.name)) return p.name;
  std::string name;
  for (char c : p.name) name += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? c : '_';
  if (name[0] >= '0' && name[0] <= '9') name = "_" + name;
  if (IsKeyword(name)) name += "_";
  return IsIdentifier(name) ? name : "arg" + std::to_string(index + 1);
}

std::string DefaultText(const engine::Value& v) {
  if (v.kind() == engine::Value::Kind::String) return Quote(v.AsString());
  if (v.IsNil()) return "nil";
  return v.ToString();
}

// The parameters a script passes: out parameters take no argument.
std::vector<std::pair<std::string, const ParamInfo*>> InParams(const MethodOverload& o) {
  std::vector<std::pair<std::string, const ParamInfo*>> params;
  for (size_t i = 0; i < o.params.size(); ++i)
    if (!o.params[i].out) params.emplace_back(ParamName(o.params[i], i), &o.params[i]);
  return params;
}

// The results: the return value, then each out parameter.
std::vector<std::string> Results(const MethodOverload& o) {
  std::vector<std::string> results;
  if (o.result.kind != TypeDesc::Kind::Void) results.push_back(TypeName(o.result));
  for (const auto& p : o.params)
    if (p.out) results.push_back(TypeName(p.type));
  return results;
}

// fun(self: T, a: number, b?: string): R1, R2
std::string FunType(const MethodOverload& o, const std::string& selfType, const std::string& forcedResult = {}) {
  std::string text = "fun(";
  bool first = true;
  if (!selfType.empty()) {
    text += "self: " + selfType;
    first = false;
  }
  for (const auto& [name, p] : InParams(o)) {
    if (!first) text += ", ";
    first = false;
    text += name + (p->defaultValue ? "?" : "") + ": " + TypeName(p->type);
  }
  text += ")";
  std::vector<std::string> results = forcedResult.empty() ? Results(o) : std::vector<std::string>{forcedResult};
  for (size_t i = 0; i < results.size(); ++i) text += (i == 0 ? ": " : ", ") + results[i];
  return text;
}

void WriteSignature(std::ostringstream& out, const MethodOverload& o) {
  for (const auto& [name, p] : InParams(o)) {
    out << "---@param " << name << (p->defaultValue ? "?" : "") << " " << TypeName(p->type);
    if (p->defaultValue) out << " default: " << DefaultText(*p->defaultValue);
    out << "\n";
  }
  if (o.result.kind != TypeDesc::Kind::Void) out << "---@return " << TypeName(o.result) << "\n";
  for (size_t i = 0; i < o.params.size(); ++i) {
    const ParamInfo& p = o.params[i];
    if (p.out) out << "---@return " << TypeName(p.type) << " " << ParamName(p, i) << " out parameter\n";
  }
}

void WriteMethod(std::ostringstream& out, const TypeInfo& type, const std::string& table,
                 const engine::MethodInfo& declared) {
  // Overloads scripts can't reach are left out.
  engine::MethodInfo method{declared.name, {}};
  for (const MethodOverload& o : declared.overloads)
    if (!LuaBlackList::Default().HidesOverload(type, declared.name, o)) method.overloads.push_back(o);
  if (method.overloads.empty()) return;
  const MethodOverload& main = method.overloads.front();
  const std::string self = type.fullName();
  out << "\n";
  WriteSignature(out, main);
  for (size_t i = 1; i < method.overloads.size(); ++i) {
    const MethodOverload& o = method.overloads[i];
    out << "---@overload " << FunType(o, o.isStatic ? std::string() : self) << "\n";
  }
  std::string args;
  for (const auto& [name, p] : InParams(main)) args += (args.empty() ? "" : ", ") + name;
  if (IsIdentifier(method.name)) {
    out << "function " << table << (main.isStatic ? "." : ":") << method.name << "(" << args << ") end\n";
  } else {
    std::string all = main.isStatic ? args : (args.empty() ? "self" : "self, " + args);
    out << Member(table, method.name) << " = function(" << all << ") end\n";
  }
}

// A member name as a table key: bare when it can be, else ["quoted"].
std::string FieldKey(const std::string& name) {
  if (IsIdentifier(name)) return name;
  std::string key = "[";
  key += Quote(name);
  key += "]";
  return key;
}

void WriteEnum(std::ostringstream& out, const TypeInfo& type, const std::string& table) {
  out << "\n---@enum " << type.fullName() << "\n" << table << " = {\n";
  for (const auto& m : type.enumMembers()) {
    out << "  " << FieldKey(m.name) << " = " << m.value << ",\n";
  }
  out << "}\n";
}

void WriteClass(std::ostringstream& out, const TypeInfo& type, const std::string& table) {
  const std::string self = type.fullName();
  out << "\n---@class " << self;
  if (const TypeInfo* base = type.base()) out << " : " << base->fullName();
  out << "\n";
  for (const auto& p : type.properties()) {
    if (LuaBlackList::Default().HidesMember(type, p.name)) continue;
    out << "---@field " << FieldKey(p.name) << " " << TypeName(p.type);
    std::string notes;
    if (p.isStatic) notes = "static";
    if (!p.set) notes += notes.empty() ? "read-only" : ", read-only";
    if (!notes.empty()) out << " " << notes;
    out << "\n";
  }
  // Calling the class table constructs.
  for (const auto& c : type.constructors()) out << "---@overload " << FunType(c, std::string(), self) << "\n";
  out << table << " = {}\n";

  for (const auto& m : type.methods()) WriteMethod(out, type, table, m);
  // Extension methods read as the class's own, unless a member of the class hides them.
  for (const engine::ExtensionMethod* e : engine::TypeRegistry::Get().ExtensionsOf(type)) {
    const std::string& name = e->method.name;
    if (type.FindProperty(name) || !type.FindOverloads(name, false).empty() || !type.FindOverloads(name, true).empty())
      continue;
    WriteMethod(out, type, table, e->method);
  }
  // Every userdata answers IsNull; declaring it on the root classes covers all.
  bool hasUserdata = type.kind() != TypeKind::StaticClass;
  if (hasUserdata && !type.base() && !type.FindProperty("IsNull") &&
      std::none_of(type.methods().begin(), type.methods().end(),
                   [](const engine::MethodInfo& m) { return m.name == "IsNull"; })) {
    out << "\n---@return boolean\nfunction " << table << ":IsNull() end\n";
  }
}

}  // namespace

std::string ApiAnnotations::Generate() { return Generate(engine::TypeRegistry::Get().All()); }

std::string ApiAnnotations::Generate(std::vector<const TypeInfo*> types) {
  // Classes the binding doesn't export are left out.
  std::erase_if(types, [](const TypeInfo* t) { return !t || LuaBlackList::Default().HidesType(*t); });
  std::sort(types.begin(), types.end(),
            [](const TypeInfo* a, const TypeInfo* b) { return a->fullName() < b->fullName(); });

  std::ostringstream out;
  out << "---@meta\n"
         "-- The script API of this tolva build, for Lua editors. Generated by "
         "`tolva api`: do not edit.\n";

  // Namespace tables, parents first, each just before its first class. A
  // namespace that is also a class is that class's table, which sorts (and so
  // is declared) before anything inside it.
  std::set<std::string> declared;
  for (const TypeInfo* t : types) declared.insert(t->fullName());
  auto declare = [&](const std::string& ns) {
    if (!declared.insert(ns).second) return;
    size_t dot = ns.rfind('.');
    out << "\n"
        << (dot == std::string::npos ? TablePath("", ns) : TablePath(ns.substr(0, dot), ns.substr(dot + 1)))
        << " = {}\n";
  };

  for (const TypeInfo* t : types) {
    const std::string& ns = t->ns();
    for (size_t dot = ns.find('.'); dot != std::string::npos; dot = ns.find('.', dot + 1)) declare(ns.substr(0, dot));
    if (!ns.empty()) declare(ns);
    const std::string table = TablePath(ns, t->name());
    if (t->kind() == TypeKind::Enum)
      WriteEnum(out, *t, table);
    else
      WriteClass(out, *t, table);
  }
  return out.str();
}
