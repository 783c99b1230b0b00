/*
 * Stores a shader with named colours, numbers and textures, and supplies a default material for
 * each world. The two names that drawing uses most directly, the tint and the main texture, live
 * in their own fields, and the getters and setters route those names there; other names go to
 * maps. Setters accept names the shader doesn't have.
 */
#include "engine/render/Material.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
// These names are never stored in the maps, so the field and the by-name access can't disagree.
constexpr std::string_view kColor = "_Color";
constexpr std::string_view kMainTex = "_MainTex";

// The world's default material, made on first use.
struct DefaultMaterialSlot {
  Ref<Material> material;
};
}  // namespace

Material::Material(Shader* shader, std::string name)
    : Object(std::move(name)), shader_(shader ? shader : Shader::Default()) {}

// The render queue is copied by hand because CopyPropertiesFromMaterial leaves it alone. Textures
// are shared through their Refs, not duplicated.
Ref<Material> Material::Copy(const Material& source) {
  Ref<Material> m = MakeRef<Material>(source.shader(), source.name());
  m->CopyPropertiesFromMaterial(source);
  m->renderQueue_ = source.renderQueue_;
  return m;
}

// The world's slot keeps the Ref, so callers get a plain pointer they don't own. Null when there
// is no current world.
Material* Material::Default() {
  World* w = World::Current();
  if (!w) return nullptr;
  auto& slot = w->Service<DefaultMaterialSlot>();
  if (!slot.material) slot.material = MakeRef<Material>(Shader::Default(), "Default-Material");
  return slot.material.get();
}

// Null selects the default shader, as in the constructor. Property values stay as they were.
void Material::set_shader(Shader* shader) { shader_ = Ref<Shader>(shader ? shader : Shader::Default()); }

Color Material::GetColor(std::string_view name) const {
  if (name == kColor) return color_;
  // The maps compare with std::less<>, so a string_view is looked up without building a string.
  auto it = colors_.find(name);
  return it == colors_.end() ? Color::clear() : it->second;
}

// Setting "_Color" by name is the same as set_color, and so feeds tint().
void Material::SetColor(std::string_view name, Color c) {
  if (name == kColor)
    color_ = c;
  else
    colors_.insert_or_assign(std::string(name), c);
}

float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  // A name never set and a name set to 0 read the same here.
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetFloat(std::string_view name, float v) { floats_.insert_or_assign(std::string(name), v); }

Ref<Texture2D> Material::GetTexture(std::string_view name) const {
  if (name == kMainTex) return mainTexture_;
  auto it = textures_.find(name);
  return it == textures_.end() ? Ref<Texture2D>() : it->second;
}

// A null Ref for a name in the map is stored as an entry, which reads back the same as an unset
// texture.
void Material::SetTexture(std::string_view name, Ref<Texture2D> texture) {
  if (name == kMainTex)
    mainTexture_ = std::move(texture);
  else
    textures_.insert_or_assign(std::string(name), std::move(texture));
}

// Replaces the whole set of values: names the source lacks are dropped here, not merged. Shader,
// name and render queue stay the target's own.
void Material::CopyPropertiesFromMaterial(const Material& source) {
  color_ = source.color_;
  mainTexture_ = source.mainTexture_;
  colors_ = source.colors_;
  floats_ = source.floats_;
  textures_ = source.textures_;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Material>("engine", "Material")
      .Base<Object>()
      .Constructor([](Shader* shader) { return MakeRef<Material>(shader); }, {"shader"})
      .Constructor([](Material* source) { return source ? Material::Copy(*source) : MakeRef<Material>(nullptr); },
                   {"source"})
      .Property("shader", &Material::shader, &Material::set_shader)
      .Property("color", &Material::color, &Material::set_color)
      .Property("mainTexture", [](const Material& m) { return m.mainTexture(); },
                [](Material& m, Texture2D* t) { m.set_mainTexture(Ref<Texture2D>(t)); })
      .Property("renderQueue", &Material::renderQueue, &Material::set_renderQueue)
      .Method("HasProperty", [](const Material& m, const std::string& name) { return m.HasProperty(name); }, {"name"})
      .Method("GetColor", [](const Material& m, const std::string& name) { return m.GetColor(name); }, {"name"})
      .Method("SetColor", [](Material& m, const std::string& name, Color c) { m.SetColor(name, c); }, {"name", "value"})
      .Method("GetFloat", [](const Material& m, const std::string& name) { return m.GetFloat(name); }, {"name"})
      .Method("SetFloat", [](Material& m, const std::string& name, float v) { m.SetFloat(name, v); }, {"name", "value"})
      .Method("GetTexture", [](const Material& m, const std::string& name) { return m.GetTexture(name); }, {"name"})
      .Method("SetTexture",
              [](Material& m, const std::string& name, Texture2D* t) { m.SetTexture(name, Ref<Texture2D>(t)); },
              {"name", "value"})
      .Method("CopyPropertiesFromMaterial",
              [](Material& m, Material* source) {
                // A null source from a script leaves the material unchanged.
                if (source) m.CopyPropertiesFromMaterial(*source);
              },
              {"mat"});
}
