#pragma once
// LayerMask: the names of a world's 32 object layers (`engine.LayerMask`).
// Layers are numbered 0..31 (GameObject::layer); a mask has bit n set for
// layer n. Names are content: a level names the layers it uses with
// SetLayerName before its objects look them up. A fresh world knows
// "Default" (0), "Ignore Raycast" (2) and "UI" (5).
#include <string>
#include <vector>

namespace engine {

class LayerMask {
 public:
  static constexpr int kLayerCount = 32;

  // The layer named `name`, or -1 when no layer has that name.
  static int NameToLayer(const std::string& name);
  // The name of `layer`; empty for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static int GetMask(const std::vector<std::string>& names);
  // Names (or, with an empty name, unnames) a layer. False, with one error
  // line, for a layer outside 0..31 or a name another layer already has.
  static bool SetLayerName(int layer, const std::string& name);

  // Grows with every SetLayerName, so callers that keep masks know when to look again.
  static unsigned namesVersion();

  struct State {
    std::string names[kLayerCount] = {"Default", "", "Ignore Raycast", "", "", "UI"};
    unsigned version = 0;
  };
  // The current world's names (a detached default without a world).
  static State& Current();
};

}  // namespace engine
