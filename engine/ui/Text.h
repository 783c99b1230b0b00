#pragma once
// Text: a UI graphic that shows a string (`engine.Text` for scripts).
//
// The string is laid out by the component's TextGenerator at the canvas's
// scale factor (pixelsPerUnit) inside the rectangle, then scaled back into
// rectangle units (see TextGenerator for the vertex order, the rich-text
// tags and the placeholder quads). The font is a family name looked up in
// the current world's font library (empty: the default family), or a font
// set directly; a family the library can't provide means no font, and no mesh.
//
// Drawing: glyph quads sample the glyph cache's atlas pages (uv0, page in
// uv0.z); quads with no page (placeholders) are drawn from `quadTexture`
// through uv1 when one is set, and not at all otherwise.
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

class Text : public Graphic {
 public:
  Text() { color_ = Color(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1); }

  const std::string& text() const { return text_; }
  void set_text(std::string text);

  // The family name ("" the default).
  const std::string& fontName() const { return fontName_; }
  void set_fontName(std::string family);
  // The font the text is laid out with; null when there is none.
  std::shared_ptr<TextFont> font() const;
  // A font set directly wins over the family name; null goes back to the name.
  void set_font(std::shared_ptr<TextFont> font);

  int fontSize() const { return fontSize_; }
  void set_fontSize(int size);
  FontStyle fontStyle() const { return fontStyle_; }
  void set_fontStyle(FontStyle s);
  bool supportRichText() const { return richText_; }
  void set_supportRichText(bool v);
  TextAnchor alignment() const { return alignment_; }
  void set_alignment(TextAnchor a);
  float lineSpacing() const { return lineSpacing_; }
  void set_lineSpacing(float v);
  HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
  void set_horizontalOverflow(HorizontalWrapMode m);
  VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
  void set_verticalOverflow(VerticalWrapMode m);
  const Ref<Texture2D>& quadTexture() const { return quadTexture_; }
  void set_quadTexture(Ref<Texture2D> t) { quadTexture_ = std::move(t); }

  // Canvas pixels per rectangle unit (the canvas's scale factor; 1 without one).
  float pixelsPerUnit() const { return canvasScale(); }
  // The natural size of the text in rectangle units (width without wrapping).
  float preferredWidth();
  float preferredHeight();

  TextGenerator& cachedTextGenerator() { return generator_; }
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;

  Ref<Texture2D> mainTexture() const override;
  void Draw(const UIDrawContext& ctx, float alpha) override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  std::string text_;
  std::string fontName_;
  std::shared_ptr<TextFont> font_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  bool richText_ = true;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
  Ref<Texture2D> quadTexture_;
  TextGenerator generator_;
};

}  // namespace engine
