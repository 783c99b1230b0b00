#pragma once
// SortingLayer: the world's named sorting layers, drawn in the order they
// were defined (a layer's value is its place in that order). "Default" (id 0)
// always exists and is drawn first; new layers go on top. Renderers name a layer by name or id; an unknown
// name leaves a renderer on "Default" with one error line.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayer {
 public:
  // The id of `name`, defining it on top of the others if it is new.
  static int Define(const std::string& name);
  // The id of `name`, or -1 if there is no such layer.
  static int NameToID(std::string_view name);
  // The layer's name, or "" for an unknown id.
  static std::string IDToName(int id);
  static bool IsValid(int id);
  // The layer's place in drawing order (0 for an unknown id).
  static int GetLayerValueFromID(int id);
  static int GetLayerValueFromName(std::string_view name);
  static std::vector<std::string> layerNames();
};

}  // namespace engine
