#pragma once
// SceneLoader: scene and object-template documents (JSON) -> scene objects.
//
// A template is one object; a scene is {"objects": [object, ...]}. An object:
//
//   {
//     "name": "Panel",                      // default "GameObject"
//     "active": true,                       // default true
//     "layer": 5,                           // 0..31, default 0
//     "tag": "Untagged",
//     "position": [0, 1, 0],                // local; 2 or 3 numbers
//     "rotation": [0, 0, 90],               // local; Euler degrees, or x y z w
//     "scale": [1, 1, 1],                   // local
//     "components": [
//       {"type": "Text", "values": {"text": "Hello", "color": [1, 0, 0, 1]}},
//       {"type": "Button", "values": {"label": {"$ref": "Panel/Title", "component": "Text"},
//                                     "owner": {"$ref": "Panel"}}}
//     ],
//     "children": [{"name": "Title"}]
//   }
//
// Components: "type" is a registered component class by full ("engine.Text")
// or simple name ("Transform" edits the object's own transform); "values" sets
// its fields and properties by their reflected names.
// Values: booleans, numbers, strings; enum members by name or number; Vector2,
// Vector3, Vector4, Quaternion and Rect as arrays of numbers (a Quaternion
// also as 3 Euler angles); colours as [r, g, b] / [r, g, b, a] or
// "#RRGGBB" / "#RRGGBBAA"; lists as arrays; plain records as objects of their
// members; null for an empty reference.
// References: {"$ref": "Panel/Title"} names an object of the same document by
// its path of names from the top level (a template's root name comes first;
// the first match wins). With "component": "Text" it names that component;
// a member whose type is a component class gets the referenced object's
// component of that class.
//
// Values are in place before any hook runs, as for content loaded by the
// engine: every document root is built inactive, so adding components runs
// no hook; once all objects and components exist, the values are set and the
// references resolved; then each root (a template after being placed under
// its parent) takes its own "active" flag, and Awake / OnEnable run in
// hierarchy order, seeing their values.
//
// Strict but safe: malformed JSON, an unknown key, component type or member,
// a value of the wrong type, a bad reference each log one error line naming
// the document and the JSON path (Debug::LogError), and the rest of the
// document still loads. Objects nested deeper than kMaxDepth are refused.
// Any byte string is safe input.
#include <string_view>
#include <vector>

#include "engine/scene/GameObject.h"

namespace engine {

class SceneLoader {
 public:
  static constexpr int kMaxDepth = 64;

  // A new copy of the template under `parent` (null: at the scene root) each
  // call; null if the document is unusable. `source` names it in error lines.
  static Ref<GameObject> InstantiateTemplate(std::string_view json, Transform* parent = nullptr,
                                             std::string_view source = "template");
  // The roots of a scene document, created in the current world.
  static std::vector<Ref<GameObject>> LoadSceneObjects(std::string_view json, std::string_view source = "scene");
};

}  // namespace engine
