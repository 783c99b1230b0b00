#pragma once
// Shader: names how a material draws and which properties it offers. The
// drawing itself is always the same (texture times vertex colour, alpha
// blended); what differs is whether the material's "_Color" tints it.
//
// Shaders are per world: Shader::Find returns the world's one object of a
// name. Built in: "Tolva/Sprite" and "Tolva/UI" (_MainTex, _Color) and
// "Tolva/Unlit" (_MainTex only); content adds others with Register.
//
// Ownership: the engine owns the object; the world's shader list holds it
// for the world's life and materials keep a Ref.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Shader : public Object {
 public:
  Shader(std::string name, std::vector<std::string> properties);

  // The world's shader of that name; null (no error) if there is none.
  static Shader* Find(std::string_view name);
  // Adds (or replaces the properties of) a shader of the current world.
  static Shader* Register(const std::string& name, std::vector<std::string> properties);
  // "Tolva/Sprite", what a material without a shader draws with.
  static Shader* Default();

  bool HasProperty(std::string_view property) const;
  const std::vector<std::string>& properties() const { return properties_; }
  // Whether "_Color" tints what the shader draws (asked once per draw).
  bool hasColor() const { return hasColor_; }
  // Whether black vertices stand for the texture's grayscale ("Tolva/UIGray").
  bool graysBlack() const { return graysBlack_; }
  static constexpr const char* kGrayShaderName = "Tolva/UIGray";

 private:
  friend struct ShaderLibrary;
  std::vector<std::string> properties_;
  bool hasColor_ = false;
  bool graysBlack_ = false;
};

}  // namespace engine
