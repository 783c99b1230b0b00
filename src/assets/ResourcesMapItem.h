#pragma once
// One entry of the asset path map: a package path and the bundle that
// carries it. Scripts get copies.
#include <string>

class ResourcesMapItem {
 public:
  ResourcesMapItem() = default;

  std::string assetbundleName;
  // Package path, e.g. "UI/Login.png".
  std::string assetName;
};
