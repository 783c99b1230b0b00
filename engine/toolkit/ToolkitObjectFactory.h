#pragma once
// ToolkitObjectFactory: makes the UI toolkit's objects whose class the program may
// choose, for the current world. SetLoaderExtension picks the class of every
// image loader made from then on (GLoader itself until one is set).
#include <functional>
#include <type_traits>

#include "engine/core/Ref.h"
#include "engine/toolkit/GLoader.h"

namespace engine {

class ToolkitObjectFactory {
 public:
  using LoaderCreator = std::function<Ref<GLoader>()>;

  // An empty creator goes back to GLoader.
  static void SetLoaderExtension(LoaderCreator creator);
  template <typename T>
  static void SetLoaderExtension() {
    static_assert(std::is_base_of_v<GLoader, T>, "a loader extension derives from GLoader");
    SetLoaderExtension([] { return Ref<GLoader>(MakeRef<T>()); });
  }
  static bool hasLoaderExtension();

  // A loader of the chosen class; a GLoader, with one error line, when the
  // creator gives nothing.
  static Ref<GLoader> NewLoader();
};

}  // namespace engine
