#pragma once
// TextLayout: lays out runs of styled text (font, size, colour, bold,
// italic) into quads that sample the glyph cache's atlas pages.
//
// Output, in pixels, x to the right and y down from the top-left corner of
// the text's box:
//  - one quad of four vertices per character, in text order, spaces
//    included; line breaks (LF, CR, CRLF) and tabs make none. So character k
//    of the text without its line breaks and tabs owns vertices 4k..4k+3.
//    Vertex order in a quad: top-left, top-right, bottom-right, bottom-left.
//  - a quad with no pixels to show (a space, a control character) has the
//    page -1, zero height on the baseline and the width of its advance; a
//    renderer skips it, a UI generator can still measure with it.
//  - an inline box run (TextRun::boxSize) is one quad, counted like a
//    character.
//  - a character no font holds becomes a replacement box (never a crash,
//    never a gap in the count).
//  - the lines with their quads, box and width (trailing white space not
//    counted), and the preferred width (widest line) and height (sum of the
//    line heights).
//
// Lines wrap at `wrapWidth` (when > 0): after white space, and between CJK
// characters (not before closing punctuation such as "，。" or ")", not after
// opening punctuation); a word wider than the line is broken between
// characters. Spaces at the end of a line hang past the width and don't wrap.
// Kerning applies between neighbouring glyphs of the same face, size and
// style. A line's height and baseline come from the tallest run on it.
//
// Rich-text tags are not read here; runs come already split (see RichText
// for the tiny tag helper).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/text/GlyphCache.h"
#include "engine/text/TextFont.h"

namespace engine {

struct TextStyle {
  std::shared_ptr<TextFont> font;  // null: the settings' font
  int size = 16;                   // pixels per em, clamped to 1..FontFace::kMaxPixelSize
  Color color = Color::white();
  bool bold = false;
  bool italic = false;
};

struct TextRun {
  std::string text;  // UTF-8; malformed bytes show as U+FFFD
  TextStyle style;
  // > 0: the run is one inline box of this side in pixels instead of its
  // text (an image placeholder): one quad with no pixels (page -1, `box`
  // set), standing on the baseline, that wraps like a CJK character and
  // makes its line at least this tall.
  float boxSize = 0;
};

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

struct TextLayoutSettings {
  std::shared_ptr<TextFont> font;  // the font of runs that name none
  float wrapWidth = 0;             // <= 0: lines end only at line breaks
  TextAlign align = TextAlign::Left;  // within wrapWidth, or the widest line without it
  float lineSpacing = 1;           // factor on every line's height
  int tabSpaces = 4;               // tab stops every this many spaces of the run's font
};

struct TextVertex {
  float x = 0, y = 0;
  float u = 0, v = 0;
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct TextQuad {
  int page = -1;  // atlas page of the glyph cache; -1: nothing to draw
  int run = 0;    // index of the run the character came from
  char32_t codepoint = 0;
  bool replacement = false;  // drawn as the replacement box
  bool box = false;          // an inline box run (TextRun::boxSize)
};

struct TextLine {
  int firstQuad = 0;
  int quadCount = 0;
  float x = 0;  // left edge after alignment
  float top = 0;
  float height = 0;
  float baseline = 0;  // y of the baseline
  float width = 0;     // without trailing white space
};

struct TextLayoutResult {
  std::vector<TextVertex> vertices;  // 4 per quad
  std::vector<TextQuad> quads;
  std::vector<TextLine> lines;
  float preferredWidth = 0;
  float preferredHeight = 0;
  int replacements = 0;  // characters drawn as the replacement box
};

class TextLayout {
 public:
  // A run with no font (neither its own nor the settings') is left out, with one error line.
  static TextLayoutResult Layout(std::span<const TextRun> runs, const TextLayoutSettings& settings, GlyphCache& cache);
  static TextLayoutResult Layout(std::string_view text, const TextStyle& style, const TextLayoutSettings& settings,
                                 GlyphCache& cache);
  // The same, reusing `out`'s storage (for text laid out every frame).
  static void LayoutInto(std::span<const TextRun> runs, const TextLayoutSettings& settings, GlyphCache& cache,
                         TextLayoutResult& out);

  // Line-breaking classes, exposed for the UI's own measuring.
  static bool IsCjk(char32_t c);
  static bool IsClosingPunctuation(char32_t c);
  static bool IsOpeningPunctuation(char32_t c);
};

}  // namespace engine
