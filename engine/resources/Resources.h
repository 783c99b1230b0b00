#pragma once
// Resources: the application's built-in resources (`engine.Resources` for
// scripts): files under one folder, loaded by their path relative to it,
// without the extension ("UI/Icons/star" for "<root>/UI/Icons/star.png").
//
// The folder is the one the host sets (SetRoot), else the application's data
// folder + "/Resources"; each world has its own. By extension:
//   .prefab                 -> GameObjectTemplate (also when a GameObject is asked for)
//   .png                    -> Texture2D (a Sprite over the whole image when a Sprite is asked for)
//   .txt, .bytes, .json     -> TextAsset
//   .wav, .ogg              -> AudioClip
// The object's name is the file name without its extension. With a type only
// files that give that class (or a subclass) are tried; without one the first
// existing file in the order above wins. Loading the same thing again gives
// the same object while it lives.
//
// Failures: no file gives an empty result, silently; a file that doesn't
// decode gives an empty result and one error line. A path that could leave
// the folder (absolute, "..", ".", empty parts, backslashes, drive letters,
// NUL, or a link out of the folder) is refused with one error line.
//
// Threads: main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceRequest.h"

namespace engine {

class Resources {
 public:
  static void SetRoot(std::string folder);
  // The folder in use; empty when neither it nor the data folder is set.
  static std::string root();

  static Ref<Object> Load(std::string_view path, const TypeInfo* type = nullptr);
  template <typename T>
  static Ref<T> Load(std::string_view path) {
    return Load(path, TypeOf<T>()).template As<T>();
  }
  // Never null: the request finishes in step 3 of the next frame (at once
  // without a world) or when its asset is read.
  static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path, const TypeInfo* type = nullptr);

  // The per-world state (defined in Resources.cpp).
  struct State;
};

}  // namespace engine
