#pragma once
// TextGenerator: lays out a UI text with the current world's glyph cache
// (TextContext) and turns it into UI vertices (`engine.TextGenerator` for
// scripts).
//
// Output (verts), in pixels at settings.scaleFactor, relative to the pivot
// of the generation extents (the rectangle's own coordinates times the
// scale factor), y up:
//  - four vertices per character in text order, spaces included; line
//    breaks, tabs and the rich-text tags make none. Vertex order of a quad:
//    top-left, top-right, bottom-right, bottom-left;
//  - then, after all glyph geometry, one quad per <quad …/> placeholder in
//    text order, standing on its line's baseline with its size as its side;
//  - uv0 = (u, v, atlas page, 0) on the glyph cache's pages, page -1 for a
//    quad with no pixels (spaces, placeholders).
// Lines wrap at the extents' width when horizontalOverflow is Wrap;
// textAnchor places the lines inside the extents (vertical overflow is
// drawn, not cut). Without a font, or for an empty text, there are no
// vertices (Populate returns false for a missing font, with one error line).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/UIVertex.h"

namespace engine {

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8
};
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
  std::shared_ptr<TextFont> font;
  Color color = Color::white();
  int fontSize = 14;
  float lineSpacing = 1;
  bool richText = true;
  float scaleFactor = 1;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
  Vector2 generationExtents;
  Vector2 pivot{0.5f, 0.5f};

  friend bool operator==(const TextGenerationSettings&, const TextGenerationSettings&) = default;
};

// The fraction of the extents a text anchor puts its lines at (x from the left, y from the bottom).
Vector2 TextAnchorPivot(TextAnchor anchor);

class TextGenerator {
 public:
  // Lays `text` out; a repeat with the same text and settings reuses the last result.
  bool Populate(const std::string& text, const TextGenerationSettings& settings);
  // Drops the remembered result, so the next Populate lays out again.
  void Invalidate() { valid_ = false; }

  const std::vector<UIVertex>& verts() const { return verts_; }
  int vertexCount() const { return static_cast<int>(verts_.size()); }
  int characterCount() const { return static_cast<int>(verts_.size() / 4); }
  int lineCount() const { return static_cast<int>(layout_.lines.size()); }
  // The box of the laid-out text in output coordinates.
  Rect rectExtents() const { return extents_; }
  const TextLayoutResult& layout() const { return layout_; }

  // The text's natural size in pixels at settings.scaleFactor (no wrap for the width).
  float GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings);
  float GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings);

 private:
  void Build(const std::string& text, const TextGenerationSettings& settings);

  bool valid_ = false;
  std::string lastText_;
  TextGenerationSettings lastSettings_;
  std::vector<TextRun> runs_;
  TextLayoutResult layout_;
  std::vector<UIVertex> verts_;
  std::vector<float> shift_;
  Rect extents_;
};

}  // namespace engine
