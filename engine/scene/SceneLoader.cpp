/*
 * Turns a JSON document into scene objects in two passes. The first pass builds the inactive
 * object trees with their components, records each object's path and queues the component values;
 * the second converts those values to the described member types and sets them, when each path a
 * reference may name is known. Only then are the roots activated, so hooks see finished objects. A
 * bad entry travels as a LoadError to the nearest handler, is logged with its position, and the
 * rest of the document still loads.
 */
#include "engine/scene/SceneLoader.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/ValueTraits.h"

namespace engine {

namespace {

// Keys keep their document order, so setters run in the order they are written.
using Json = nlohmann::ordered_json;

// A bad value at a JSON path; the member it was meant for is skipped.
struct LoadError {
  // JSON Pointer to the bad value, such as "/objects/0/layer"; empty means the whole document and
  // is printed as "/".
  std::string ptr;
  std::string message;
};

// JSON Pointer reserves "/" as separator and "~" as escape sign, so the key "a/b~c" becomes
// "a~1b~0c". Working character by character keeps the "~" of a fresh escape from being escaped
// again.
std::string Escape(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string At(const std::string& ptr, const std::string& key) { return ptr + "/" + Escape(key); }
std::string At(const std::string& ptr, size_t index) { return ptr + "/" + std::to_string(index); }

// The names carry their article because they are placed directly after "got " in error messages.
const char* JsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

// Leaves by exception, so code after a call can rely on the checked condition. How much is skipped
// depends on who catches it: a key, one component or one member value.
[[noreturn]] void Fail(const std::string& ptr, const std::string& expected, const Json& got) {
  throw LoadError{ptr, "expected " + expected + ", got " + JsonKind(got)};
}

// An integer that fits int64, from any JSON number that is exactly one.
bool ReadInteger(const Json& j, int64_t& out) {
  // The library reports unsigned numbers as integers too; they are kept for the next branch, where
  // the upper range is checked.
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    out = j.get<int64_t>();
    return true;
  }
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // Accepts 3.0 but not 3.5. The lower bound, -2^63, is itself an int64, while 2^63 is one past
    // the largest, so the upper test excludes equality. Casting a double outside this range would
    // be undefined behaviour.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
      return false;
    out = static_cast<int64_t>(d);
    return true;
  }
  return false;
}

// A wrong kind or length is reported at the array itself, a wrong element at its own index.
// Callers may index up to minCount without a check and must test the size for the optional rest.
std::vector<float> ReadFloats(const Json& j, const std::string& ptr, size_t minCount, size_t maxCount,
                              const std::string& what) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) Fail(ptr, what, j);
  std::vector<float> out;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) Fail(At(ptr, i), "a number", j[i]);
    out.push_back(reflect_detail::ToFloat(j[i].get<double>()));
  }
  return out;
}

// The third number is optional, so [3, 4] gives (3, 4, 0).
Vector3 ReadVector3(const Json& j, const std::string& ptr) {
  auto f = ReadFloats(j, ptr, 2, 3, "an array of 2 or 3 numbers");
  return {f[0], f[1], f.size() > 2 ? f[2] : 0.0f};
}

Quaternion ReadRotation(const Json& j, const std::string& ptr) {
  auto f = ReadFloats(j, ptr, 3, 4, "3 Euler angles or 4 quaternion numbers");
  if (f.size() == 3) return Quaternion::Euler(f[0], f[1], f[2]);
  // The sum is formed in double, where squares of large floats can't overflow. For [0, 0, 0, 2]
  // the length is 2, n is 0.5 and the result is (0, 0, 0, 1).
  double len = std::sqrt(double(f[0]) * f[0] + double(f[1]) * f[1] + double(f[2]) * f[2] + double(f[3]) * f[3]);
  // Written as a negated comparison so that NaN is refused along with lengths near zero, which
  // can't be normalised.
  if (!(len > 1e-6) || !std::isfinite(len)) throw LoadError{ptr, "the quaternion has no length"};
  auto n = static_cast<float>(1.0 / len);
  return {f[0] * n, f[1] * n, f[2] * n, f[3] * n};
}

// Accepts "#" with 6 or 8 hex digits in either case and writes out only on success. "#FF8000"
// gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha left at 1.
bool ParseHexColor(const std::string& s, Color& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  float channels[4] = {0, 0, 0, 1};
  // Here i is the position just before a pair of digits: 0, 2 and 4 for six digits, and also 6 for
  // eight. Half of it is the channel index.
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    int v = 0;
    for (size_t k = 1; k <= 2; ++k) {
      char c = s[i + k];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    channels[i / 2] = static_cast<float>(v) / 255.0f;
  }
  out = Color(channels[0], channels[1], channels[2], channels[3]);
  return true;
}

// State for loading one document. Build fills byPath_ and components_, and ApplyValues consumes
// them, so it must run after all roots are built. The queued values point into the parsed
// document, which has to stay alive and unchanged until then.
class DocumentLoader {
 public:
  explicit DocumentLoader(std::string_view source) : source_(source) {}

  bool Parse(std::string_view text, Json& out) {
    try {
      out = Json::parse(text.begin(), text.end());
      return true;
    } catch (const Json::exception& e) {
      std::string what = e.what();
      // Strips the library's "[json.exception...] " prefix, so that the log line keeps only the
      // readable part. Text without that prefix is left whole.
      if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        what.erase(0, close + 2);
      Error("", "malformed JSON: " + what);
      return false;
    }
  }

  // Pass 1: the object tree and its components. A root is left inactive;
  // `active` receives the state it takes at the end.
  Ref<GameObject> Build(const Json& j, const std::string& ptr, Transform* parent, const std::string& parentPath,
                        int depth, bool& active) {
    // Set before the early returns, so the caller has a defined value even when no object is
    // built.
    active = true;
    // The root has depth 0, so an object at depth kMaxDepth still loads and anything nested below
    // it is refused. The limit bounds the recursion of this method.
    if (depth > SceneLoader::kMaxDepth) {
      Error(ptr, "objects are nested deeper than " + std::to_string(SceneLoader::kMaxDepth) + " levels");
      return {};
    }
    if (!j.is_object()) {
      Error(ptr, std::string("expected an object, got ") + JsonKind(j));
      return {};
    }
    std::string name = "GameObject";
    // The name is read ahead of the other keys because it may stand anywhere in the object, while
    // creation and the path need it now. A name of the wrong kind is logged and the default stays.
    if (auto it = j.find("name"); it != j.end()) {
      if (it->is_string())
        name = it->get<std::string>();
      else
        Error(At(ptr, "name"), std::string("expected a string, got ") + JsonKind(*it));
    }
    Ref<GameObject> go = GameObject::Create(name);
    // Done before any component is added: a root is switched off itself, and a child goes under a
    // tree whose root is already off. Otherwise Awake and OnEnable would run during Attach, before
    // the values are set.
    if (parent)
      go->transform()->SetParent(parent, false);
    else
      go->SetActive(false);
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    // The first object with a path keeps it, since emplace doesn't overwrite. With two children
    // "Item" under "List", the reference "List/Item" means the one written first.
    byPath_.emplace(path, go.raw());

    for (auto& [key, value] : j.items()) {
      std::string at = At(ptr, key);
      // One handler per key: a bad value costs only that key, and the object keeps its default for
      // it.
      try {
        if (key == "name") {
          // read above
        } else if (key == "active") {
          if (!value.is_boolean()) Fail(at, "a boolean", value);
          // Only reported to the caller. A child's state is applied by its parent's loop below, a
          // root's by Activate once the values are in.
          active = value.get<bool>();
        } else if (key == "layer") {
          int64_t layer = 0;
          if (!ReadInteger(value, layer) || layer < 0 || layer > 31) Fail(at, "an integer from 0 to 31", value);
          go->set_layer(static_cast<int>(layer));
        } else if (key == "tag") {
          if (!value.is_string()) Fail(at, "a string", value);
          go->set_tag(value.get<std::string>());
        } else if (key == "position") {
          go->transform()->set_localPosition(ReadVector3(value, at));
        } else if (key == "rotation") {
          go->transform()->set_localRotation(ReadRotation(value, at));
        } else if (key == "scale") {
          go->transform()->set_localScale(ReadVector3(value, at));
        } else if (key == "components") {
          if (!value.is_array()) Fail(at, "an array", value);
          for (size_t i = 0; i < value.size(); ++i) {
            try {
              AddComponent(*go, value[i], At(at, i));
            } catch (const LoadError& e) {
              Error(e.ptr, e.message);  // the other components still load
            }
          }
        } else if (key == "children") {
          if (!value.is_array()) Fail(at, "an array", value);
          for (size_t i = 0; i < value.size(); ++i) {
            bool childActive = true;
            // A child that can't be built comes back null, has already been logged and is left
            // out; its siblings still load.
            Ref<GameObject> child = Build(value[i], At(at, i), go->transform(), path, depth + 1, childActive);
            // The root is inactive, so this runs no hook.
            if (child && !childActive) child->SetActive(false);
          }
        } else {
          Error(at, "unknown key \"" + key + "\"");
        }
      } catch (const LoadError& e) {
        Error(e.ptr, e.message);
      }
    }
    return go;
  }

  // Pass 2: field and property values, now that every referenced object exists.
  void ApplyValues() {
    // Follows the order in which the components were built and, within one, the order of the keys
    // in the document. When two setters affect the same state, the later key therefore wins.
    for (auto& pending : components_) {
      Component* c = pending.component.get();
      if (!c) continue;
      const TypeInfo* type = TypeRegistry::Get().TypeOf(c);
      if (!type) continue;
      Value self(Ref<Object>(static_cast<Object*>(c)));
      for (auto& [key, value] : pending.values->items()) {
        std::string at = At(pending.ptr, key);
        // Unknown, static and read-only members are logged one by one, and the component's other
        // members are still set.
        const PropertyInfo* p = type->FindProperty(key);
        if (!p || p->isStatic) {
          Error(at, type->name() + " has no member \"" + key + "\"");
          continue;
        }
        if (!p->set) {
          Error(at, type->name() + "." + key + " is read-only");
          continue;
        }
        // Setters can run arbitrary code, so whatever they throw is confined to this member.
        // LoadError isn't a std::exception and needs its own handler, which also keeps the more
        // exact path of a nested value.
        try {
          Value v = FromJson(value, p->type, at, 0);
          p->set(self, v);
        } catch (const LoadError& e) {
          Error(e.ptr, e.message);
        } catch (const std::exception& e) {
          Error(at, e.what());
        } catch (...) {
          Error(at, "setting the value failed");
        }
      }
    }
  }

  void Error(const std::string& ptr, const std::string& message) {
    Debug::LogError(Format("SceneLoader: {0} at {1}: {2}", source_, ptr.empty() ? std::string("/") : ptr, message));
  }

 private:
  struct PendingValues {
    // Keeps the component referenced between the two passes.
    Ref<Component> component;
    // Points into the caller's parsed document and is not owned.
    const Json* values;
    // Path of the "values" object, to which member names are appended for messages.
    std::string ptr;
  };

  // Attaches the component at once but only queues its values, because they may refer to objects
  // that come later in the document. Failures are thrown to the loop in Build, which goes on with
  // the next component; an unknown key is merely logged.
  void AddComponent(GameObject& go, const Json& j, const std::string& ptr) {
    if (!j.is_object()) Fail(ptr, "an object", j);
    auto typeIt = j.find("type");
    // A missing type is passed on as a null Json, so the message reads "got null".
    if (typeIt == j.end() || !typeIt->is_string())
      Fail(At(ptr, "type"), "a component type name", typeIt == j.end() ? Json() : *typeIt);
    const Json* values = nullptr;
    for (auto& [key, value] : j.items()) {
      if (key == "type") continue;
      if (key == "values") {
        // Checked before anything is created, so an entry with malformed "values" adds no
        // component at all.
        if (!value.is_object()) Fail(At(ptr, key), "an object", value);
        values = &value;
      } else {
        Error(At(ptr, key), "unknown key \"" + key + "\"");
      }
    }
    std::string typeName = typeIt->get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Resolve(typeName);
    if (!type) throw LoadError{At(ptr, "type"), "unknown component type \"" + typeName + "\""};
    Component* component = nullptr;
    // Each object already has its Transform from GameObject::Create, so such an entry sets values
    // on that one instead of adding a second.
    if (type == TypeOf<Transform>()) {
      component = go.transform();
    } else {
      if (type->kind() != TypeKind::Component || !type->CanCreateComponent())
        throw LoadError{At(ptr, "type"), type->fullName() + " is not a component that can be added"};
      // Constructors and attach hooks may throw any type; it becomes a LoadError so that only this
      // component is lost.
      try {
        component = go.Attach(type->CreateComponent());
      } catch (const std::exception& e) {
        throw LoadError{ptr, "creating " + type->name() + " failed: " + e.what()};
      } catch (...) {
        throw LoadError{ptr, "creating " + type->name() + " failed"};
      }
      if (!component) throw LoadError{ptr, type->name() + " could not be added"};
    }
    if (values) components_.push_back({Ref<Component>(component), values, At(ptr, "values")});
  }

  // Converts by the type the member is described with, recursing for lists, maps and nested
  // records. Any failure inside throws, so one bad element makes the whole member value be skipped
  // rather than set in part.
  Value FromJson(const Json& j, const TypeDesc& desc, const std::string& ptr, int depth) {
    using K = TypeDesc::Kind;
    if (depth > SceneLoader::kMaxDepth) throw LoadError{ptr, "values are nested too deeply"};
    // Tested before the kind, so an object with a "$ref" key is treated as a reference everywhere.
    // A map member therefore can't contain an entry with that key.
    if (j.is_object() && j.contains("$ref")) {
      if (desc.kind != K::Object && desc.kind != K::Any) throw LoadError{ptr, "a reference can't be " + desc.Name()};
      return ResolveRef(j, desc, ptr);
    }
    switch (desc.kind) {
      case K::Any: return Generic(j, ptr, depth);
      case K::Bool:
        if (!j.is_boolean()) Fail(ptr, "a boolean", j);
        return Value(j.get<bool>());
      case K::Integer: {
        int64_t i = 0;
        if (!ReadInteger(j, i)) Fail(ptr, "an integer", j);
        return Value(i);
      }
      case K::Number:
        if (!j.is_number()) Fail(ptr, "a number", j);
        return Value(j.get<double>());
      case K::String:
      case K::Bytes:
        if (!j.is_string()) Fail(ptr, "a string", j);
        return Value(j.get<std::string>());
      case K::Enum: {
        const TypeInfo* type = desc.type();
        // A string is looked up as a member name if the enum has a description; in the remaining
        // cases only an integer is accepted.
        if (j.is_string() && type) {
          auto v = type->EnumValueOf(j.get<std::string>());
          if (!v) throw LoadError{ptr, type->name() + " has no member \"" + j.get<std::string>() + "\""};
          return Value(Value::EnumValue{*v, type});
        }
        int64_t i = 0;
        if (!ReadInteger(j, i)) Fail(ptr, "a member name or number of " + desc.Name(), j);
        return Value(Value::EnumValue{i, type});
      }
      case K::ValueType: return ValueTypeFromJson(j, desc, ptr);
      case K::Object:
        // Null clears the member. References were handled above, so anything else is an error, and
        // Fail doesn't return, which keeps this case from running into the next.
        if (j.is_null()) return Value();
        Fail(ptr, "a reference {\"$ref\": path} or null", j);
      case K::Instance: return InstanceFromJson(j, desc, ptr, depth);
      case K::List: {
        if (j.is_null()) return Value();
        if (!j.is_array()) Fail(ptr, "an array", j);
        // A list described without an element type gives its elements the default TypeDesc, the
        // same one Generic uses for untyped content.
        TypeDesc element = desc.args.empty() ? TypeDesc() : desc.args[0];
        Value::ListType list;
        for (size_t i = 0; i < j.size(); ++i) list.push_back(FromJson(j[i], element, At(ptr, i), depth + 1));
        return Value(std::move(list));
      }
      case K::Map: {
        if (j.is_null()) return Value();
        if (!j.is_object()) Fail(ptr, "an object", j);
        TypeDesc element = desc.args.empty() ? TypeDesc() : desc.args[0];
        Value::MapType map;
        for (auto& [k, v] : j.items()) map[k] = FromJson(v, element, At(ptr, k), depth + 1);
        return Value(std::move(map));
      }
      case K::Type: {
        if (!j.is_string()) Fail(ptr, "a type name", j);
        const TypeInfo* t = TypeRegistry::Get().Resolve(j.get<std::string>());
        if (!t) throw LoadError{ptr, "unknown type \"" + j.get<std::string>() + "\""};
        return Value::FromType(t);
      }
      case K::Function:
      case K::Void: break;
    }
    throw LoadError{ptr, desc.Name() + " can't be set from a document"};
  }

  // Picks the value's type from the JSON itself, for members that accept anything.
  Value Generic(const Json& j, const std::string& ptr, int depth) {
    if (depth > SceneLoader::kMaxDepth) throw LoadError{ptr, "values are nested too deeply"};
    switch (j.type()) {
      case Json::value_t::null: return Value();
      case Json::value_t::boolean: return Value(j.get<bool>());
      case Json::value_t::number_integer:
      case Json::value_t::number_unsigned: {
        int64_t i = 0;
        // A whole number beyond int64, such as 9223372036854775808 (2^63), becomes a double
        // instead of failing.
        if (ReadInteger(j, i)) return Value(i);
        return Value(j.get<double>());
      }
      case Json::value_t::number_float: return Value(j.get<double>());
      case Json::value_t::string: return Value(j.get<std::string>());
      case Json::value_t::array: {
        Value::ListType list;
        // Goes back through FromJson instead of calling itself, so that references nested in
        // untyped lists and maps are resolved as well.
        for (size_t i = 0; i < j.size(); ++i) list.push_back(FromJson(j[i], TypeDesc(), At(ptr, i), depth + 1));
        return Value(std::move(list));
      }
      case Json::value_t::object: {
        Value::MapType map;
        for (auto& [k, v] : j.items()) map[k] = FromJson(v, TypeDesc(), At(ptr, k), depth + 1);
        return Value(std::move(map));
      }
      default: throw LoadError{ptr, "unsupported value"};
    }
  }

  Value ValueTypeFromJson(const Json& j, const TypeDesc& desc, const std::string& ptr) {
    // A description without a C++ type is compared as void, matches none of the cases and ends in
    // the error at the bottom.
    const std::type_info& t = desc.cpp ? *desc.cpp : typeid(void);
    if (t == typeid(Vector2)) {
      auto f = ReadFloats(j, ptr, 2, 2, "an array of 2 numbers");
      return Value(Vector2(f[0], f[1]));
    }
    if (t == typeid(Vector3)) return Value(ReadVector3(j, ptr));
    if (t == typeid(Vector4)) {
      auto f = ReadFloats(j, ptr, 4, 4, "an array of 4 numbers");
      return Value(Vector4(f[0], f[1], f[2], f[3]));
    }
    if (t == typeid(Quaternion)) return Value(ReadRotation(j, ptr));
    if (t == typeid(Color)) {
      Color c;
      if (j.is_string()) {
        if (!ParseHexColor(j.get<std::string>(), c)) throw LoadError{ptr, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\""};
        return Value(c);
      }
      auto f = ReadFloats(j, ptr, 3, 4, "an array of 3 or 4 numbers or \"#RRGGBB\"");
      // Three numbers mean an opaque colour: [1, 0, 0] gets alpha 1.
      return Value(Color(f[0], f[1], f[2], f.size() > 3 ? f[3] : 1.0f));
    }
    if (t == typeid(Rect)) {
      auto f = ReadFloats(j, ptr, 4, 4, "an array of 4 numbers (x, y, width, height)");
      return Value(Rect(f[0], f[1], f[2], f[3]));
    }
    throw LoadError{ptr, desc.Name() + " can't be set from a document"};
  }

  // Builds a new record with no constructor arguments and sets the listed members on it; the
  // others keep what construction gave them. Unlike a component's values, one unknown or failing
  // member rejects the whole record.
  Value InstanceFromJson(const Json& j, const TypeDesc& desc, const std::string& ptr, int depth) {
    if (j.is_null()) return Value();
    if (!j.is_object()) Fail(ptr, "an object of " + desc.Name() + " members", j);
    const TypeInfo* type = desc.type();
    if (!type) throw LoadError{ptr, desc.Name() + " can't be set from a document"};
    Value record;
    try {
      record = type->Construct({});
    } catch (const ReflectError& e) {
      throw LoadError{ptr, e.what()};
    }
    for (auto& [key, value] : j.items()) {
      std::string at = At(ptr, key);
      const PropertyInfo* p = type->FindProperty(key);
      if (!p || p->isStatic || !p->set) throw LoadError{at, type->name() + " has no writable member \"" + key + "\""};
      Value v = FromJson(value, p->type, at, depth + 1);
      // Only reflection errors gain the member's path here; other exceptions pass up to
      // ApplyValues, which logs them at the component's member.
      try {
        p->set(record, v);
      } catch (const ReflectError& e) {
        throw LoadError{at, e.what()};
      }
    }
    return record;
  }

  // Finds the object by its full path, starting with the root's name, and then picks what the
  // member receives: the named component, or the object itself, or the first of its components
  // that fits the member's type.
  Value ResolveRef(const Json& j, const TypeDesc& desc, const std::string& ptr) {
    const Json& ref = j["$ref"];
    if (!ref.is_string()) Fail(At(ptr, "$ref"), "a path of object names", ref);
    std::string componentName;
    for (auto& [key, value] : j.items()) {
      if (key == "$ref") continue;
      if (key != "component") throw LoadError{At(ptr, key), "unknown key \"" + key + "\" in a reference"};
      if (!value.is_string()) Fail(At(ptr, key), "a component type name", value);
      componentName = value.get<std::string>();
    }
    std::string path = ref.get<std::string>();
    auto it = byPath_.find(path);
    // The map holds plain pointers, and setters that ran earlier may have destroyed an object, so
    // its state is checked at each use.
    if (it == byPath_.end() || !it->second || it->second->IsDestroyed())
      throw LoadError{At(ptr, "$ref"), "no object \"" + path + "\" in this document"};
    GameObject* go = it->second;
    Object* target = go;
    if (!componentName.empty()) {
      const TypeInfo* type = TypeRegistry::Get().Resolve(componentName);
      if (!type || type->kind() != TypeKind::Component)
        throw LoadError{At(ptr, "component"), "unknown component type \"" + componentName + "\""};
      target = go->FindComponent([type](Component* c) { return type->IsInstance(c); });
      if (!target) throw LoadError{At(ptr, "component"), "\"" + path + "\" has no " + type->name()};
    } else if (desc.kind == TypeDesc::Kind::Object && desc.isInstance && !desc.isInstance(go)) {
      // The member doesn't accept the object itself, so a component is looked for. A Transform
      // member given {"$ref": "Root/Child"} receives that child's Transform.
      target = go->FindComponent([&desc](Component* c) { return desc.isInstance(c); });
      if (!target) throw LoadError{At(ptr, "$ref"), "\"" + path + "\" has no " + desc.Name()};
    }
    // Catches an explicitly named component that exists but is of the wrong type for the member. A
    // member that accepts anything has no such test.
    if (desc.kind == TypeDesc::Kind::Object && desc.isInstance && !desc.isInstance(target))
      throw LoadError{ptr, "expected " + desc.Name() + ", the reference names " + Value(target).TypeName()};
    return Value(target);
  }

  std::string source_;
  // Shared by all roots of the document, so an object in one root can refer to an object in
  // another.
  std::unordered_map<std::string, GameObject*> byPath_;
  std::vector<PendingValues> components_;
};

// Takes roots that were built inactive to their final state, in order.
void Activate(const std::vector<std::pair<Ref<GameObject>, bool>>& roots) {
  // Roots are switched on in document order, so the hooks of one root run before the next becomes
  // active. A root marked inactive is already in its final state.
  for (auto& [go, active] : roots)
    if (go && active) go->SetActive(true);
}

}  // namespace

// Gives an empty result if the text can't be parsed or the root can't be built. Errors in single
// members or children are logged, and the copy is still returned without them.
Ref<GameObject> SceneLoader::InstantiateTemplate(std::string_view json, Transform* parent, std::string_view source) {
  DocumentLoader loader(source);
  Json doc;
  if (!loader.Parse(json, doc)) return {};
  Ref<GameObject> root;
  try {
    bool active = true;
    // Built without the parent, because Build switches off only parentless objects; under an
    // active parent the hooks would run too early.
    root = loader.Build(doc, "", nullptr, "", 0, active);
    if (!root) return {};
    loader.ApplyValues();
    // Placed before activation, so Awake already sees the final position in the hierarchy. If the
    // parent has been destroyed, the copy stays at the scene root.
    if (parent && !parent->IsDestroyed()) root->transform()->SetParent(parent, false);
    Activate({{root, active}});
  } catch (const std::exception& e) {
    // Unexpected (out of memory): no half-built copy is left behind.
    loader.Error("", std::string("loading failed: ") + e.what());
    if (root) Object::DestroyImmediate(root.raw());
    return {};
  }
  return root;
}

// Expects {"objects": [...]} and returns the roots that could be built, including inactive ones. A
// root that fails is logged and left out.
std::vector<Ref<GameObject>> SceneLoader::LoadSceneObjects(std::string_view json, std::string_view source) {
  DocumentLoader loader(source);
  Json doc;
  if (!loader.Parse(json, doc)) return {};
  if (!doc.is_object()) {
    loader.Error("", std::string("expected a scene object {\"objects\": [...]}, got ") + JsonKind(doc));
    return {};
  }
  std::vector<std::pair<Ref<GameObject>, bool>> roots;
  try {
    for (auto& [key, value] : doc.items()) {
      if (key != "objects") {
        loader.Error(At("", key), "unknown key \"" + key + "\"");
        continue;
      }
      if (!value.is_array()) {
        loader.Error("/objects", std::string("expected an array, got ") + JsonKind(value));
        continue;
      }
      for (size_t i = 0; i < value.size(); ++i) {
        bool active = true;
        Ref<GameObject> go = loader.Build(value[i], At("/objects", i), nullptr, "", 0, active);
        if (go) roots.emplace_back(go, active);
      }
    }
    // Runs once after all roots are built, so references may point forward or into another root.
    loader.ApplyValues();
    Activate(roots);
  } catch (const std::exception& e) {
    loader.Error("", std::string("loading failed: ") + e.what());
    // The load is given up as a whole here: roots that were already finished are removed too, and
    // the caller gets an empty list.
    for (auto& [go, active] : roots) Object::DestroyImmediate(go.raw());
    return {};
  }
  std::vector<Ref<GameObject>> out;
  for (auto& [go, active] : roots)
    if (go) out.push_back(go);
  return out;
}

}  // namespace engine
