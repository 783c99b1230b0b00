#pragma once
// Font: a font of the UI toolkit, found by name among the application's
// built-in resources (a ".ttf" or ".otf" file in the resources folder,
// "simhei" for "<root>/simhei.ttf"). Text is not drawn with it yet; the
// toolkit only needs to know which font a family name stands for.
//
// A name with no font file gives a placeholder font of that name, with one
// warning, so a missing font never stops what asked for it. A name that could
// leave the resources folder (absolute, ".", "..", empty parts, backslashes,
// NUL) is never looked up and gives a placeholder as well.
//
// Ownership: the engine owns the object and holders keep a Ref. The same
// name gives the same font within a world while it lives.
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {

class Font : public Object {
 public:
  static constexpr const char* kExtensions[] = {".ttf", ".otf"};

  // Never empty while a world exists (null without one).
  static Ref<Font> GetFont(std::string_view name);

  Font(std::string name, std::string path);

  // The font file; empty for a placeholder.
  const std::string& path() const { return path_; }
  bool isPlaceholder() const { return path_.empty(); }

 private:
  std::string path_;
};

}  // namespace engine
