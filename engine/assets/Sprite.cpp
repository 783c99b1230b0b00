/*
 * Builds sprites over part of a texture and converts their JSON descriptions to and from a struct.
 * ParseDescription checks only the JSON's shape and types, since it has no texture at hand;
 * whether the rectangle fits is decided in Create, the one place that calls the private
 * constructor. Both report failure through an empty result and a message in error. The script form
 * of Create logs that message instead.
 */
#include "engine/assets/Sprite.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

namespace {

// A missing key counts as success and leaves out as it was, so the caller's initial value serves
// as the default. Only a value of the wrong type fails.
bool ReadNumber(const nlohmann::json& obj, const char* key, float& out, std::string& error) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_number()) {
    error = Format("\"{0}\" is not a number", key);
    return false;
  }
  out = it->get<float>();
  return true;
}

// The members are optional one by one: for a pivot that starts at (0.5, 0.5), {"x": 0} gives (0,
// 0.5).
bool ReadVector(const nlohmann::json& obj, const char* key, Vector2& out, std::string& error) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_object()) {
    error = Format("\"{0}\" is not an object", key);
    return false;
  }
  return ReadNumber(*it, "x", out.x, error) && ReadNumber(*it, "y", out.y, error);
}

}  // namespace

Sprite::Sprite(std::string name, Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : Object(std::move(name)), texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {}

Ref<Sprite> Sprite::Create(Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                           std::string name, std::string& error) {
  if (!texture) {
    error = "no texture";
    return {};
  }
  // Needed before the range tests, because comparisons with NaN are false and would let it
  // through.
  const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
                      std::isfinite(rect.height);
  // Edges may touch the border: on a texture 64 wide, x 32 with width 32 ends at 64 and passes,
  // while width 33 is refused. A texture of size zero can't hold any sprite.
  if (!finite || rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
      rect.xMax() > static_cast<float>(texture->width()) || rect.yMax() > static_cast<float>(texture->height())) {
    error = Format("rect ({0}, {1}, {2}, {3}) is empty or leaves the {4}x{5} texture", rect.x, rect.y, rect.width,
                   rect.height, texture->width(), texture->height());
    return {};
  }
  if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y)) {
    error = "pivot is not finite";
    return {};
  }
  if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 0) {
    error = Format("pixelsPerUnit {0} is not a positive number", pixelsPerUnit);
    return {};
  }
  // Uses new directly because the constructor is private.
  return Ref<Sprite>(new Sprite(std::move(name), std::move(texture), rect, pivot, pixelsPerUnit));
}

std::optional<Sprite::Description> Sprite::ParseDescription(std::span<const uint8_t> json, std::string& error) {
  const auto doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "sprite description is not a JSON object";
    return std::nullopt;
  }
  Description d;
  auto texture = doc.find("texture");
  // The order matters: get_ref throws when the value isn't a string, so the type is tested first.
  if (texture == doc.end() || !texture->is_string() || texture->get_ref<const std::string&>().empty()) {
    error = "sprite description names no texture";
    return std::nullopt;
  }
  d.texturePath = texture->get<std::string>();
  // Without this key d.rect stays unset, which stands for the whole texture and differs from a
  // rectangle that is present but empty.
  if (auto rect = doc.find("rect"); rect != doc.end()) {
    if (!rect->is_object()) {
      error = "\"rect\" is not an object";
      return std::nullopt;
    }
    Rect r;
    if (!ReadNumber(*rect, "x", r.x, error) || !ReadNumber(*rect, "y", r.y, error) ||
        !ReadNumber(*rect, "width", r.width, error) || !ReadNumber(*rect, "height", r.height, error))
      return std::nullopt;
    d.rect = r;
  }
  if (!ReadVector(doc, "pivot", d.pivot, error) || !ReadNumber(doc, "pixelsPerUnit", d.pixelsPerUnit, error))
    return std::nullopt;
  return d;
}

// Writes what ParseDescription reads. An unset rectangle is left out, so it comes back unset;
// pivot and pixelsPerUnit are written even when they equal the defaults. The texture path must be
// valid UTF-8, or dump() throws.
std::string Sprite::EncodeDescription(const Description& d) {
  nlohmann::json doc;
  doc["texture"] = d.texturePath;
  if (d.rect) doc["rect"] = {{"x", d.rect->x}, {"y", d.rect->y}, {"width", d.rect->width}, {"height", d.rect->height}};
  doc["pivot"] = {{"x", d.pivot.x}, {"y", d.pivot.y}};
  doc["pixelsPerUnit"] = d.pixelsPerUnit;
  return doc.dump();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Sprite>("engine", "Sprite")
      .Base<Object>()
      .Property("texture", [](const Sprite& s) { return s.texture(); })
      .Property("rect", &Sprite::rect)
      .Property("pivot", &Sprite::pivot)
      .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
      .StaticMethod("Create",
                    [](Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
                      std::string error;
                      auto sprite = Sprite::Create(Ref<Texture2D>(texture), rect, pivot, pixelsPerUnit, std::string(), error);
                      if (!sprite) Debug::LogError(Format("Sprite.Create: {0}", error));
                      return sprite;
                    },
                    {"texture", "rect", "pivot", Arg("pixelsPerUnit", 100.0f)});
}
