#pragma once
// GameObjectTemplate: an object tree stored as a JSON document (objects,
// children, components, field values, in the form SceneLoader reads), for
// example the UI root "UI/Prefab/UIRoot.prefab". Each Instantiate builds a
// fresh copy; the template itself never enters a scene.
//
// Ownership: the engine owns the object; holders keep a Ref. The document
// text is the template's own, so it outlives the bundle it came from.
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;

class GameObjectTemplate : public Object {
 public:
  // Deepest JSON nesting a template may have.
  static constexpr int kMaxDepth = 512;

  GameObjectTemplate(std::string name, std::string json);

  // Empty, with `error` set, for bytes that are not a JSON object or nest
  // deeper than kMaxDepth.
  static Ref<GameObjectTemplate> Parse(std::span<const uint8_t> json, std::string name, std::string& error);

  // The document as JSON text.
  const std::string& text() const { return json_; }

  // A new copy of the tree under `parent` (at the scene root of the current
  // world when null); empty if the document can't be built (the scene loader
  // logs why, naming the template).
  Ref<GameObject> Instantiate(Transform* parent = nullptr) const;

 private:
  std::string json_;
};

}  // namespace engine
