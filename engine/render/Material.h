#pragma once
// Material: a shader and the values of its properties: colours, numbers and
// textures by name. "_MainTex" is the texture meshes draw with (mainTexture)
// and "_Color" the tint of everything drawn with the material (color), if
// the shader offers it. Values of properties the shader lacks are kept but
// have no effect, and HasProperty answers for the shader.
//
// Ownership: the engine owns the object; renderers and scripts keep Refs.
// Copy makes an independent material (what "new Material(source)" does).
#include <map>
#include <string>
#include <string_view>

#include "engine/assets/Texture2D.h"
#include "engine/core/Color.h"
#include "engine/render/Shader.h"

namespace engine {

class Material : public Object {
 public:
  // A null shader means the default one (Shader::Default()).
  explicit Material(Shader* shader, std::string name = {});
  static Ref<Material> Copy(const Material& source);
  // The current world's material for renderers that name none.
  static Material* Default();

  Shader* shader() const { return shader_.get(); }
  void set_shader(Shader* shader);
  bool HasProperty(std::string_view name) const { return shader_ && shader_->HasProperty(name); }

  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }
  const Ref<Texture2D>& mainTexture() const { return mainTexture_; }
  void set_mainTexture(Ref<Texture2D> t) { mainTexture_ = std::move(t); }

  // Unset colours read as white for "_Color" and clear otherwise; unset
  // numbers as 0; unset textures as none.
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, Color c);
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float v);
  Ref<Texture2D> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, Ref<Texture2D> texture);
  void CopyPropertiesFromMaterial(const Material& source);

  int renderQueue() const { return renderQueue_; }
  void set_renderQueue(int q) { renderQueue_ = q; }

  // What vertex colours are multiplied by: "_Color" if the shader has it, else white.
  Color tint() const { return shader_ && shader_->hasColor() ? color_ : Color::white(); }

 private:
  Ref<Shader> shader_;
  Color color_ = Color::white();
  Ref<Texture2D> mainTexture_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Ref<Texture2D>, std::less<>> textures_;
  int renderQueue_ = 3000;
};

}  // namespace engine
