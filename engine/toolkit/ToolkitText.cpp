/*
 * Resolves a family name to a font, then hands the text and that font to the shared layout code,
 * either as one styled text or as the runs parsed from its tags.
 */
#include "engine/toolkit/ToolkitText.h"

#include "engine/text/RichText.h"
#include "engine/text/TextContext.h"
#include "engine/toolkit/FontManager.h"

namespace engine {

std::shared_ptr<TextFont> ToolkitText::FontFor(std::string_view family) {
  FontLibrary& fonts = TextContext::Current().fonts;
  if (family.empty()) return fonts.Default();
  // A placeholder's path is not used; its family falls through to the plain lookup by name.
  if (Font* font = FontManager::GetFont(family); font && !font->isPlaceholder())
    return fonts.GetWithFile(family, font->path());
  return fonts.Get(family);
}

TextLayoutResult ToolkitText::Layout(std::string_view family, std::string_view text, TextStyle style,
                                     const TextLayoutSettings& settings, bool rich) {
  style.font = FontFor(family);
  if (!style.font) return {};
  GlyphCache& glyphs = TextContext::Current().glyphs;
  if (!rich) return TextLayout::Layout(text, style, settings, glyphs);
  // Parsed after the font is set, because the parser starts from this style.
  const std::vector<TextRun> runs = RichText::Parse(text, style);
  return TextLayout::Layout(runs, settings, glyphs);
}

}  // namespace engine
