/*
 * Holds the settings of a displayed string and turns them into a canvas mesh. The setters here
 * store a value and mark the graphic dirty; OnPopulateMesh gathers the settings, has generator_
 * lay the string out in canvas pixels and scales the vertices back to rectangle units. Draw then
 * reads the page stored in uv0.z of the finished mesh to choose a texture for each submission. The
 * preferred sizes use the same settings but a separate layout, so asking for them leaves
 * generator_'s remembered result alone.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/text/TextContext.h"
#include "engine/toolkit/ToolkitCanvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Text::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  SetVerticesDirty();
}

void Text::set_fontName(std::string family) {
  fontName_ = std::move(family);
  SetAllDirty();
}

// The name is looked up again on each call, so the answer follows the library of the current
// world. A family whose font has no primary() counts as no font; a font set directly is returned
// without that check.
std::shared_ptr<TextFont> Text::font() const {
  if (font_) return font_;
  FontLibrary& fonts = TextContext::Current().fonts;
  std::shared_ptr<TextFont> f = fontName_.empty() ? fonts.Default() : fonts.Get(fontName_);
  return f && f->primary() ? f : nullptr;
}

void Text::set_font(std::shared_ptr<TextFont> font) {
  font_ = std::move(font);
  SetAllDirty();
}

void Text::set_fontSize(int size) {
  // Clamping comes before the comparison, so setting 5000 when the size is already 1000 marks
  // nothing dirty.
  size = std::clamp(size, 0, 1000);
  if (size == fontSize_) return;
  fontSize_ = size;
  SetAllDirty();
}

void Text::set_fontStyle(FontStyle s) {
  fontStyle_ = s;
  SetAllDirty();
}

void Text::set_supportRichText(bool v) {
  richText_ = v;
  SetAllDirty();
}

void Text::set_alignment(TextAnchor a) {
  alignment_ = a;
  SetAllDirty();
}

void Text::set_lineSpacing(float v) {
  // NaN must not get through: it never equals itself, so TextGenerator would see changed settings
  // on every call and lay the text out again.
  lineSpacing_ = std::isfinite(v) ? v : 1;
  SetAllDirty();
}

void Text::set_horizontalOverflow(HorizontalWrapMode m) {
  horizontalOverflow_ = m;
  SetAllDirty();
}

void Text::set_verticalOverflow(VerticalWrapMode m) {
  verticalOverflow_ = m;
  SetAllDirty();
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
  TextGenerationSettings s;
  s.font = font();
  s.color = color_;
  s.fontSize = fontSize_;
  s.lineSpacing = lineSpacing_;
  s.richText = richText_;
  s.scaleFactor = pixelsPerUnit();
  s.fontStyle = fontStyle_;
  s.textAnchor = alignment_;
  s.horizontalOverflow = horizontalOverflow_;
  s.verticalOverflow = verticalOverflow_;
  s.generationExtents = extents;
  if (RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
  return s;
}

float Text::preferredWidth() {
  // Empty extents are enough, as GetPreferredWidth replaces them anyway. The division turns pixels
  // into units: 300 pixels at scale 2 are 150 units.
  const TextGenerationSettings s = GetGenerationSettings({});
  return generator_.GetPreferredWidth(text_, s) / std::max(s.scaleFactor, 1e-6f);
}

float Text::preferredHeight() {
  RectTransform* rt = rectTransform();
  // The height depends on where lines wrap, so the real width goes in; the extents' height has no
  // effect on the measurement. Without a RectTransform the width is 0, which means no wrapping.
  const TextGenerationSettings s = GetGenerationSettings({rt ? rt->rect().width : 0, 0});
  return generator_.GetPreferredHeight(text_, s) / std::max(s.scaleFactor, 1e-6f);
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  // Clearing before the font check leaves a text without a font with an empty mesh instead of its
  // old one.
  vh.Clear();
  if (!font()) return;
  RectTransform* rt = rectTransform();
  const Rect r = rt ? rt->rect() : Rect{};
  const TextGenerationSettings s = GetGenerationSettings(r.size());
  generator_.Populate(text_, s);
  const float unitsPerPixel = 1.0f / std::max(s.scaleFactor, 1e-6f);
  // Snap the text's anchor point to pixels, moving every vertex alike.
  const Vector2 pivot = TextAnchorPivot(alignment_);
  // For a centred anchor, xMin -50 and width 101, ref.x is -50 + 0.5 * 101 = 0.5. If that snaps to
  // 1, the whole text moves right by 0.5.
  const Vector2 ref{r.xMin() + std::clamp(pivot.x, 0.0f, 1.0f) * r.width,
                    r.yMin() + std::clamp(pivot.y, 0.0f, 1.0f) * r.height};
  const Vector2 offset = PixelAdjustPoint(ref) - ref;
  const auto& verts = generator_.verts();
  UIVertex quad[4];
  // The buffer is reused for each quad and handed over at its fourth corner, so 8 vertices add
  // quads at i = 3 and i = 7.
  for (size_t i = 0; i < verts.size(); ++i) {
    UIVertex& v = quad[i % 4];
    v = verts[i];
    v.position = v.position * unitsPerPixel;
    v.position.x += offset.x;
    v.position.y += offset.y;
    if (i % 4 == 3) vh.AddUIVertexQuad(quad);
  }
}

Ref<Texture2D> Text::mainTexture() const { return GlyphPageTexture(0); }

void Text::Draw(const UIDrawContext& ctx, float alpha) {
  // One submission per glyph page the mesh uses, then the placeholders.
  int maxPage = -1;
  // A mesh holding only page -1 quads leaves maxPage at -1, and the page loop does not run.
  for (const UIVertex& v : mesh().vertices()) maxPage = std::max(maxPage, static_cast<int>(v.uv0.z));
  for (int page = 0; page <= maxPage; ++page)
    SubmitTriangles(ctx, alpha, GlyphPageTexture(page), 0,
                    [page](const UIVertex& v) { return static_cast<int>(v.uv0.z) == page; });
  if (quadTexture_)
    SubmitTriangles(ctx, alpha, quadTexture_, 1, [](const UIVertex& v) { return v.uv0.z < 0; });
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Text>("engine", "Text")
      .Base<Graphic>()
      .Property("text", [](const Text& t) { return t.text(); }, [](Text& t, std::string s) { t.set_text(std::move(s)); })
      .Property("font", [](const Text& t) { return t.fontName(); },
                [](Text& t, std::string s) { t.set_fontName(std::move(s)); })
      .Property("fontSize", &Text::fontSize, &Text::set_fontSize)
      .Property("fontStyle", &Text::fontStyle, &Text::set_fontStyle)
      .Property("supportRichText", &Text::supportRichText, &Text::set_supportRichText)
      .Property("alignment", &Text::alignment, &Text::set_alignment)
      .Property("lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing)
      .Property("horizontalOverflow", &Text::horizontalOverflow, &Text::set_horizontalOverflow)
      .Property("verticalOverflow", &Text::verticalOverflow, &Text::set_verticalOverflow)
      .Property("quadTexture", [](const Text& t) { return t.quadTexture(); },
                [](Text& t, Ref<Texture2D> tex) { t.set_quadTexture(std::move(tex)); })
      .Property("pixelsPerUnit", &Text::pixelsPerUnit)
      .Property("preferredWidth", &Text::preferredWidth)
      .Property("preferredHeight", &Text::preferredHeight)
      .Property("hasFont", [](const Text& t) { return t.font() != nullptr; });
}
