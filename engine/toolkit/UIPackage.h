#pragma once
// UIPackage: a package of the UI toolkit, registered by its asset path in the
// current world's package registry. The package's name is the last part of
// the path ("UI/Login" gives "Login"). The packages' contents come later;
// for now the registry only tracks which packages are added.
//
// Ownership: the registry owns the packages and holders keep a Ref; removing
// a package destroys it, so a Ref to it then tests false.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class UIPackage : public Object {
 public:
  // The package of that path, added if new. Null, with one error line, for
  // an empty path or without a world.
  static UIPackage* AddPackage(std::string_view assetPath);
  // By name or asset path; one error line if none matches.
  static void RemovePackage(std::string_view nameOrPath);
  static void RemoveAllPackages();
  static UIPackage* GetByName(std::string_view name);
  static std::vector<UIPackage*> GetPackages();

  explicit UIPackage(std::string assetPath);
  const std::string& assetPath() const { return assetPath_; }

 private:
  std::string assetPath_;
};

}  // namespace engine
