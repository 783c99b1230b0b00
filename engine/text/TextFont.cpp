/*
 * Builds a font's face list without null entries, so Resolve can walk it in order and stop at the
 * first face whose glyph index is not zero, while Metrics reads the first face alone.
 */
#include "engine/text/TextFont.h"

#include <utility>

namespace engine {

TextFont::TextFont(std::string family, std::vector<std::shared_ptr<FontFace>> faces, bool syntheticBold)
    : family_(std::move(family)), syntheticBold_(syntheticBold) {
  for (auto& face : faces)
    if (face) faces_.push_back(std::move(face));
}

TextFont::Resolved TextFont::Resolve(char32_t codepoint) const {
  for (const auto& face : faces_)
    if (uint32_t glyph = face->GlyphIndex(codepoint)) return {face.get(), glyph};
  return {};
}

FaceMetrics TextFont::Metrics(int pixelSize) const {
  FontFace* face = primary();
  return face ? face->Metrics(pixelSize) : FaceMetrics{};
}

}  // namespace engine
