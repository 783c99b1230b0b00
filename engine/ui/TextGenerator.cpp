/*
 * Lays out a string and converts the result into UI vertices, four to a quad. Populate calls Build
 * only when the text or settings differ from the remembered ones or Invalidate was called. Build
 * scales the settings to pixels, splits the text into runs, has TextLayout place them and writes
 * verts_ from the resulting quads and lines. The measuring methods run Build on a scratch
 * generator, so they do not disturb the remembered result.
 */
#include "engine/ui/TextGenerator.h"

#include <cmath>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/text/TextContext.h"
#include "engine/ui/RichTextTags.h"

namespace engine {

// Relies on the enum counting left to right, then top to bottom, in threes: MiddleRight is 5, so
// column 2 and row 1 give (1, 0.5).
Vector2 TextAnchorPivot(TextAnchor anchor) {
  const int a = static_cast<int>(anchor);
  const int col = a % 3, row = a / 3;
  return {0.5f * static_cast<float>(col), 1.0f - 0.5f * static_cast<float>(row)};
}

// Settings compare the font by pointer, so a change inside the same font object goes unnoticed
// until Invalidate is called.
bool TextGenerator::Populate(const std::string& text, const TextGenerationSettings& settings) {
  // A repeat answers as the first call did: without a font it is still a failure (logged once).
  if (valid_ && text == lastText_ && settings == lastSettings_) return settings.font != nullptr;
  lastText_ = text;
  lastSettings_ = settings;
  valid_ = true;
  // Build runs before the font check so that a missing font also clears the vertices and lines of
  // the previous text.
  Build(text, settings);
  if (!settings.font) {
    Debug::LogError("TextGenerator: no font to lay out the text with");
    return false;
  }
  return true;
}

void TextGenerator::Build(const std::string& text, const TextGenerationSettings& s) {
  // verts_ keeps its size until the end: refilling a list of the same length costs no initialisation.
  layout_.vertices.clear();
  layout_.quads.clear();
  layout_.lines.clear();
  layout_.preferredWidth = layout_.preferredHeight = 0;
  extents_ = {};
  const float scale = s.scaleFactor > 0 && std::isfinite(s.scaleFactor) ? s.scaleFactor : 1.0f;
  const float width = s.generationExtents.x * scale, height = s.generationExtents.y * scale;
  // Puts the pivot at the origin: 200 by 100 pixels with pivot (0.5, 0.5) give a box from (-100,
  // -50) to (100, 50).
  extents_ = {-s.pivot.x * width, -s.pivot.y * height, width, height};
  if (!s.font || text.empty()) {
    verts_.clear();
    return;
  }

  TextStyle base;
  base.font = s.font;
  // Size 14 at scale 1.5 becomes 21. The cap is applied before rounding, so a very large scale
  // does not reach the integer conversion.
  base.size = static_cast<int>(std::lround(std::fmin(static_cast<float>(s.fontSize) * scale, RichTextTags::kMaxSize)));
  base.color = s.color;
  base.bold = s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic;
  base.italic = s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic;
  // With rich text off, the whole string is one run and its tags are laid out as ordinary
  // characters.
  if (s.richText)
    RichTextTags::Parse(text, base, scale, runs_);
  else
    runs_.assign(1, TextRun{text, base});

  TextLayoutSettings ls;
  ls.font = s.font;
  // Overflow and zero-width extents both give 0, which GetPreferredWidth relies on to measure
  // unwrapped lines.
  ls.wrapWidth = s.horizontalOverflow == HorizontalWrapMode::Wrap && width > 0 ? width : 0;
  ls.lineSpacing = s.lineSpacing;
  TextLayout::LayoutInto(runs_, ls, TextContext::Current().glyphs, layout_);

  // The anchor splits the spare space. With extents 100 high and 40 of text, a middle row starts
  // (100 - 40) * 0.5 = 30 below the top edge. Taller text makes the difference negative, so a
  // middle row spills out above and below.
  const Vector2 anchor = TextAnchorPivot(s.textAnchor);
  const float left = extents_.xMin();
  // The top of the text block: anchored inside the extents by the anchor's row.
  const float top = extents_.yMax() - (height - layout_.preferredHeight) * (1.0f - anchor.y);
  const size_t quads = layout_.quads.size();
  shift_.assign(quads, 0.0f);
  for (const TextLine& line : layout_.lines) {
    const float lineShift = std::floor((width - line.width) * anchor.x);
    // The bound on quads stops a line whose range runs past the quad list from writing outside
    // shift_.
    for (int q = line.firstQuad; q < line.firstQuad + line.quadCount && q < static_cast<int>(quads); ++q)
      shift_[static_cast<size_t>(q)] = lineShift;
  }
  if (verts_.size() != quads * 4) verts_.resize(quads * 4);
  UIVertex* out = verts_.data();
  // Glyph quads in text order, then the placeholders' in text order.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t q = 0; q < quads; ++q) {
      const TextQuad& quad = layout_.quads[q];
      // Each quad matches exactly one of the two passes, so out advances over the whole of verts_
      // and no further.
      if (quad.box != (pass == 1)) continue;
      const float x0 = left + shift_[q];
      // The source index follows layout order while out follows output order; the two differ once
      // a placeholder has been skipped.
      const TextVertex* tv = &layout_.vertices[4 * q];
      for (size_t c = 0; c < 4; ++c, ++out) {
        // Whole pixels, as the layout puts glyphs (floor(v + 0.5) rounds like the layout's boxes).
        out->position = {std::floor(x0 + tv[c].x + 0.5f), std::floor(top - tv[c].y + 0.5f), 0};
        out->normal = {0, 0, -1};
        out->tangent = {1, 0, 0, -1};
        out->color = {tv[c].r, tv[c].g, tv[c].b, tv[c].a};
        // Page uvs are y down, textures y up.
        out->uv0 = quad.page >= 0 ? Vector4{tv[c].u, 1 - tv[c].v, static_cast<float>(quad.page), 0} : Vector4{0, 0, -1, 0};
        out->uv1 = out->uv2 = out->uv3 = {};
      }
    }
  }
}

// Calls Build rather than Populate, so a missing font gives 0 without an error line, as does an
// empty text.
float TextGenerator::GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings) {
  TextGenerationSettings s = settings;
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.generationExtents = {};
  TextGenerator scratch;
  scratch.Build(text, s);
  return scratch.layout_.preferredWidth;
}

float TextGenerator::GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings) {
  TextGenerator scratch;
  scratch.Build(text, settings);
  return scratch.layout_.preferredHeight;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<TextAnchor>("engine", "TextAnchor")
      .Member("UpperLeft", TextAnchor::UpperLeft)
      .Member("UpperCenter", TextAnchor::UpperCenter)
      .Member("UpperRight", TextAnchor::UpperRight)
      .Member("MiddleLeft", TextAnchor::MiddleLeft)
      .Member("MiddleCenter", TextAnchor::MiddleCenter)
      .Member("MiddleRight", TextAnchor::MiddleRight)
      .Member("LowerLeft", TextAnchor::LowerLeft)
      .Member("LowerCenter", TextAnchor::LowerCenter)
      .Member("LowerRight", TextAnchor::LowerRight);
  EnumBuilder<FontStyle>("engine", "FontStyle")
      .Member("Normal", FontStyle::Normal)
      .Member("Bold", FontStyle::Bold)
      .Member("Italic", FontStyle::Italic)
      .Member("BoldAndItalic", FontStyle::BoldAndItalic);
  EnumBuilder<HorizontalWrapMode>("engine", "HorizontalWrapMode")
      .Member("Wrap", HorizontalWrapMode::Wrap)
      .Member("Overflow", HorizontalWrapMode::Overflow);
  EnumBuilder<VerticalWrapMode>("engine", "VerticalWrapMode")
      .Member("Truncate", VerticalWrapMode::Truncate)
      .Member("Overflow", VerticalWrapMode::Overflow);
  ClassBuilder<TextGenerator>("engine", "TextGenerator")
      .Constructor<>()
      .Property("vertexCount", &TextGenerator::vertexCount)
      .Property("characterCount", &TextGenerator::characterCount)
      .Property("lineCount", &TextGenerator::lineCount)
      .Property("rectExtents", &TextGenerator::rectExtents)
      .Property("verts", [](const TextGenerator& g) { return g.verts(); })
      .Method("Invalidate", &TextGenerator::Invalidate);
}
