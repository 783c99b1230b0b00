#pragma once
// TextFont: what a font family name stands for when text is laid out: a
// primary face and the faces behind it, tried in order for a character the
// earlier ones lack (a CJK face first, a Latin face with more symbols
// after it). A character no face holds is drawn as a replacement box.
//
// `syntheticBold` marks a family whose primary file is a regular weight
// standing in for a bold one; glyphs from that face are always emboldened.
//
// Ownership: shared (std::shared_ptr), faces shared with other fonts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/FontFace.h"

namespace engine {

class TextFont {
 public:
  TextFont(std::string family, std::vector<std::shared_ptr<FontFace>> faces, bool syntheticBold = false);

  const std::string& family() const { return family_; }
  const std::vector<std::shared_ptr<FontFace>>& faces() const { return faces_; }
  FontFace* primary() const { return faces_.empty() ? nullptr : faces_.front().get(); }
  bool syntheticBold() const { return syntheticBold_; }

  struct Resolved {
    FontFace* face = nullptr;  // null: no face holds the character
    uint32_t glyph = 0;
  };
  Resolved Resolve(char32_t codepoint) const;
  // The primary face's line metrics (zero without faces).
  FaceMetrics Metrics(int pixelSize) const;

 private:
  std::string family_;
  std::vector<std::shared_ptr<FontFace>> faces_;
  bool syntheticBold_;
};

}  // namespace engine
