/*
 * Keeps each world's shaders in a ShaderLibrary service keyed by name, filled with the built-in
 * ones when it is constructed. Find, Register and Default all go through the current world's
 * library and return null when there is no world.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <map>

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

// Outside the unnamed namespace because Shader names engine::ShaderLibrary as a friend, which lets
// Add write its private fields.
struct ShaderLibrary {
  ShaderLibrary() {
    Add("Tolva/Sprite", {"_MainTex", "_Color"});
    Add("Tolva/UI", {"_MainTex", "_Color"});
    Add("Tolva/Unlit", {"_MainTex"});
    Add(Shader::kGrayShaderName, {"_MainTex", "_Color"});
  }
  Shader* Add(const std::string& name, std::vector<std::string> properties) {
    // For a new name, operator[] inserts an empty Ref, which is filled below.
    Ref<Shader>& slot = byName[name];
    if (slot) {
      // The object stays the same, so materials holding a Ref to it see the new properties.
      slot->properties_ = std::move(properties);
      // The cached flag has to follow the list; graysBlack_ depends only on the name and stays as
      // it was.
      slot->hasColor_ = slot->HasProperty("_Color");
    } else {
      slot = MakeRef<Shader>(name, std::move(properties));
    }
    return slot.get();
  }
  // std::less<> lets find() take a string_view without building a string.
  std::map<std::string, Ref<Shader>, std::less<>> byName;
};

namespace {
ShaderLibrary* CurrentLibrary() {
  World* w = World::Current();
  return w ? &w->Service<ShaderLibrary>() : nullptr;
}
}  // namespace

Shader::Shader(std::string name, std::vector<std::string> properties)
    : Object(std::move(name)), properties_(std::move(properties)) {
  hasColor_ = HasProperty("_Color");
  // Needs this->name(), since the parameter of that name has been moved from.
  graysBlack_ = this->name() == kGrayShaderName;
}

bool Shader::HasProperty(std::string_view property) const {
  return std::find(properties_.begin(), properties_.end(), property) != properties_.end();
}

Shader* Shader::Find(std::string_view name) {
  ShaderLibrary* lib = CurrentLibrary();
  if (!lib) return nullptr;
  auto it = lib->byName.find(name);
  return it == lib->byName.end() ? nullptr : it->second.get();
}

Shader* Shader::Register(const std::string& name, std::vector<std::string> properties) {
  ShaderLibrary* lib = CurrentLibrary();
  return lib ? lib->Add(name, std::move(properties)) : nullptr;
}

Shader* Shader::Default() { return Find("Tolva/Sprite"); }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Shader>("engine", "Shader")
      .Base<Object>()
      .StaticMethod("Find", [](const std::string& name) { return Shader::Find(name); }, {"name"});
}
